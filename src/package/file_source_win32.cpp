// Win32 implementation of ByteSource.
#include "package/file_source_win32.h"

#include <algorithm>
#include <memory>

#include "package/file_info.h"

// size_ stays 0 when the handle is invalid or GetFileSizeEx fails, so Size then reports an empty
// file.
Win32FileSource::Win32FileSource(FileHandle file) : file_(std::move(file)) {
  LARGE_INTEGER size{};
  if (file_ && ::GetFileSizeEx(file_.Get(), &size)) size_ = uint64_t(size.QuadPart);
}

FileHandle Win32FileSource::OpenShared(const std::string& path) {
  // OPEN_EXISTING never creates a file, and the share flags let other processes keep reading and
  // writing it.
  return FileHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

size_t Win32FileSource::ReadAt(uint64_t offset, void* buffer, size_t count) {
  size_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < count) {
    // Each read gives its 64-bit position through OVERLAPPED, split into low and high 32 bits.
    OVERLAPPED at{};
    const uint64_t position = offset + total;
    at.Offset = DWORD(position);
    at.OffsetHigh = DWORD(position >> 32);
    DWORD got = 0;
    // A single call reads at most 1 GiB so that the count fits in a DWORD; the loop continues for
    // the rest.
    const DWORD want = DWORD(std::min<size_t>(count - total, 1u << 30));
    // The loop stops on an error or on a zero-byte read at end of file, so a short total means one
    // of these happened.
    if (!::ReadFile(file_.Get(), out + total, want, &got, &at) || got == 0) break;
    total += got;
  }
  return total;
}

std::unique_ptr<ByteSource> OpenFileForReading(const std::string& path) {
  FileHandle file = Win32FileSource::OpenShared(path);
  // An invalid handle gives nullptr, which callers such as TGFileInfo's path constructor treat as
  // "no package".
  if (!file) return nullptr;
  return std::make_unique<Win32FileSource>(std::move(file));
}
