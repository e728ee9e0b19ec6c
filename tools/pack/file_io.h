// Files of the builder: opened by std::filesystem path (wide on Windows, so
// any name works), with the system's reason when something fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace pack {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen of a path; `mode` as for fopen ("rb", "wb", "r+b").
File OpenFile(const std::filesystem::path& path, const char* mode);
bool SeekFile(std::FILE* file, uint64_t offset);

// The system's text for the last failed C library call ("No space left on
// device").
std::string LastErrorReason();

// The path as the user wrote it, for messages (UTF-8).
std::string ShownPath(const std::filesystem::path& path);

}  // namespace pack
