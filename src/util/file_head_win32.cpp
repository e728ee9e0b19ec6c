// ReadFileHead through the Win32 file utilities.
#include "util/file_head.h"
#include "util/files.h"

std::optional<std::string> ReadFileHead(const std::string& path, size_t max_bytes) {
  if (path.empty() || !FileExists(path)) return std::nullopt;
  if (max_bytes == 0) return std::string();
  return ReadFileText(path, max_bytes);
}
