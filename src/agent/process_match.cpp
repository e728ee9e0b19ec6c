// Path matching of the process search.
#include "agent/process_match.h"

#include <utility>

#include "util/string_ops.h"

ProcessPathMatch::ProcessPathMatch(std::string_view path, bool full_path_only, ShortPathLookup short_path_of)
    : path_(Trim(Unquote(path))), full_path_only_(full_path_only), short_path_of_(std::move(short_path_of)) {
  if (!path_.empty() && short_path_of_) short_path_ = Trim(short_path_of_(path_));
}

bool ProcessPathMatch::Matches(const ProcessImage& image) const {
  if (path_.empty() || TrimView(image.full_path).empty()) return false;
  if (SameTextTrimmed(image.full_path, path_)) return true;
  // With full paths only, a bare name must not find a program of that name
  // elsewhere (the caller means one installed program).
  if (!full_path_only_ && SameTextTrimmed(image.file_name, path_)) return true;
  // The same file written once in long and once in short form. Only looked
  // up when it can decide anything: it asks the file system.
  if (short_path_.empty()) return false;
  const std::string image_short = short_path_of_(std::string(TrimView(image.full_path)));
  return !TrimView(image_short).empty() && SameTextTrimmed(image_short, short_path_);
}
