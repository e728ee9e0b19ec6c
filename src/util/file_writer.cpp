// The file writer on Win32.
#include "util/file_writer.h"

#include <algorithm>

#include "util/files.h"

namespace {

// The largest piece handed to one WriteFile call: the system copies each
// call's buffer, and huge single writes cost more than several pieces.
constexpr size_t kMaxPiece = size_t{1} << 20;

}  // namespace

FileWriter::FileWriter(const std::string& path, Mode mode, bool share_write) {
  const DWORD share = FILE_SHARE_READ | (share_write ? FILE_SHARE_WRITE : 0);
  file_.Reset(::CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr,
                            mode == Mode::kAppend ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  if (!file_) return;
  existed_ = ::GetLastError() == ERROR_ALREADY_EXISTS;
  LARGE_INTEGER zero{};
  // Writing at the start would overwrite what the caller meant to keep.
  if (mode == Mode::kAppend && !::SetFilePointerEx(file_.Get(), zero, nullptr, FILE_END)) file_.Reset();
}

bool FileWriter::Append(const void* data, size_t size) {
  if (!file_) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min(size, kMaxPiece));
    if (!::WriteFile(file_.Get(), bytes, piece, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool FileWriter::SetDosDate(uint32_t dos_date) {
  return dos_date == 0 || (file_ && SetFileDosDate(file_.Get(), dos_date));
}
