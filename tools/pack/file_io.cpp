// File helpers of the builder.
#include "file_io.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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

File OpenPrivateFile(const std::filesystem::path& path) {
#ifdef _WIN32
  return OpenFile(path, "wb");
#else
  // Made with its mode from the start: no moment in which others could open it.
  constexpr mode_t kOwnerReadWrite = 0600;
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerReadWrite);
  if (fd < 0) return nullptr;
  File file(::fdopen(fd, "wb"));
  if (!file) ::close(fd);
  return file;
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

Result<std::string> ReadWholeFile(const std::filesystem::path& path, int64_t limit) {
  File file = OpenFile(path, "rb");
  if (!file) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  std::string data;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    data.append(buffer, n);
    if (static_cast<int64_t>(data.size()) > limit)
      return InputError(ShownPath(path) + " is larger than the " + std::to_string(limit) +
                        " bytes it may have");
  }
  if (std::ferror(file.get())) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  return data;
}

std::string ShownPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace pack
