// ReadFileHead through stdio, for the host build.
#include <cstdio>
#include <memory>

#include "util/file_head.h"

// Opens the file for binary reading, reads at most max_bytes in one fread, shrinks the string to
// the count read, and closes the file on every return.
std::optional<std::string> ReadFileHead(const std::string& path, size_t max_bytes) {
  if (path.empty()) return std::nullopt;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::string head(max_bytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file.get()));
  return head;
}
