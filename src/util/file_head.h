// The first bytes of a file, for checks that look at a file's beginning only
// (is a download an HTML error page?). Pure callers use it on both the
// Windows build and the host build; each has its own implementation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Up to `max_bytes` bytes from the start of the file (empty for an empty
// file); nullopt when the file is missing or cannot be opened.
std::optional<std::string> ReadFileHead(const std::string& path, size_t max_bytes);
