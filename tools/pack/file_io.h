// Files of the builder: opened by std::filesystem path (wide on Windows, so
// any name works), with the system's reason when something fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pack_error.h"

namespace pack {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen of a path; `mode` as for fopen ("rb", "wb", "r+b").
File OpenFile(const std::filesystem::path& path, const char* mode);
// A new file for writing that only its owner can read (on Windows, the
// folder's permissions apply); a file left at the path is replaced.
File OpenPrivateFile(const std::filesystem::path& path);
bool SeekFile(std::FILE* file, uint64_t offset);

// The system's text for the last failed C library call ("No space left on
// device").
std::string LastErrorReason();

// A whole file of at most `limit` bytes; an input error names the file.
Result<std::string> ReadWholeFile(const std::filesystem::path& path, int64_t limit);

// The path as the user wrote it, for messages (UTF-8).
std::string ShownPath(const std::filesystem::path& path);

}  // namespace pack
