// Whether a running process is the one a caller names by the path of its
// executable. Pure: the Win32 layer hands in the names the system reports
// and the lookup of short (8.3) paths, so the host tests can feed any.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// What the system reports about a process's executable. Both are empty for a
// process that could not be opened.
struct ProcessImage {
  std::string full_path;
  std::string file_name;
};

// The short (8.3) form of a path; empty when it cannot be had (no such file,
// no short names on the volume).
using ShortPathLookup = std::function<std::string(const std::string& path)>;

// The wanted path of one search, with its own short form looked up once.
// The path may stand in double quotes with blanks around them, as paths with
// blanks are written in settings files; no file name holds a quote.
class ProcessPathMatch {
 public:
  ProcessPathMatch(std::string_view path, bool full_path_only, ShortPathLookup short_path_of);

  // Compared trimmed and ignoring case, a process matches when its full path
  // is the path; or its file name is the path (so a bare file name finds the
  // program in any folder), unless only full paths count; or both have a
  // short form and the two are equal. An empty path matches nothing, and a
  // process without names matches nothing.
  bool Matches(const ProcessImage& image) const;

 private:
  std::string path_;
  bool full_path_only_;
  // Empty when the path has no short form: the short-form test is then off,
  // whatever the process's short form is.
  std::string short_path_;
  ShortPathLookup short_path_of_;
};
