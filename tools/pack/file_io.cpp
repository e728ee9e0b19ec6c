// File helpers of the builder.
#include "file_io.h"

#include <cerrno>
#include <system_error>

namespace pack {

File OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  std::wstring wide_mode;
  for (const char* c = mode; *c; ++c) wide_mode += static_cast<wchar_t>(*c);
  return File(::_wfopen(path.c_str(), wide_mode.c_str()));
#else
  return File(std::fopen(path.c_str(), mode));
#endif
}

bool SeekFile(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return fseeko64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::string LastErrorReason() { return std::generic_category().message(errno); }

std::string ShownPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace pack
