// The file writer on Win32.
#include "util/file_writer.h"

#include <algorithm>

#include "util/code_page_text.h"
#include "util/string_ops.h"

namespace {

// The largest piece handed to one WriteFile call: the system copies each
// call's buffer, and huge single writes cost more than several pieces.
constexpr size_t kMaxPiece = size_t{1} << 20;

// The CreateFile disposition and share mode of a writer.
DWORD Disposition(FileWriter::Mode mode) {
  switch (mode) {
    case FileWriter::Mode::kAppend:
      return OPEN_ALWAYS;
    case FileWriter::Mode::kCreate:
      return CREATE_ALWAYS;
    case FileWriter::Mode::kCreateNew:
      // Never opens what is there: not a file left by someone else, not a
      // link planted to lead the write elsewhere.
      return CREATE_NEW;
    case FileWriter::Mode::kAppendExisting:
    case FileWriter::Mode::kAppendPlain:
      return OPEN_EXISTING;
  }
  return CREATE_NEW;
}

DWORD ShareMode(bool share_write) { return FILE_SHARE_READ | (share_write ? FILE_SHARE_WRITE : 0); }

DWORD Flags(FileWriter::Mode mode) {
  return FILE_ATTRIBUTE_NORMAL | (mode == FileWriter::Mode::kAppendPlain ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
}

// A file of one name that is no link.
bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
         info.nNumberOfLinks == 1;
}

}  // namespace

FileWriter::FileWriter(const std::string& path, Mode mode, bool share_write) {
  Opened(::CreateFileA(path.c_str(), GENERIC_WRITE, ShareMode(share_write), nullptr, Disposition(mode),
                       Flags(mode), nullptr),
         mode);
}

FileWriter::FileWriter(const std::u16string& path, Mode mode, bool share_write) {
  Opened(::CreateFileW(WidePointer(path), GENERIC_WRITE, ShareMode(share_write), nullptr, Disposition(mode),
                       Flags(mode), nullptr),
         mode);
}

void FileWriter::Opened(HANDLE file, Mode mode) {
  file_.Reset(file);
  if (!file_) return;
  existed_ =
      mode == Mode::kAppendExisting || mode == Mode::kAppendPlain || ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (mode == Mode::kAppendPlain && !IsPlainFile(file_.Get())) {
    file_.Reset();
    return;
  }
  LARGE_INTEGER zero{};
  // Writing at the start would overwrite what the caller meant to keep.
  const bool appends = mode == Mode::kAppend || mode == Mode::kAppendExisting || mode == Mode::kAppendPlain;
  if (appends && !::SetFilePointerEx(file_.Get(), zero, nullptr, FILE_END)) file_.Reset();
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

std::string FileWriter::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file_ || !::GetFileInformationByHandle(file_.Get(), &info)) return {};
  return Concat({std::to_string(info.dwVolumeSerialNumber), "-", std::to_string(info.nFileIndexHigh), "-",
                 std::to_string(info.nFileIndexLow)});
}

bool FileWriter::SetDosDate(uint32_t dos_date) {
  if (dos_date == 0) return true;
  FILETIME local{};
  FILETIME utc{};
  return file_ && ::DosDateTimeToFileTime(HIWORD(dos_date), LOWORD(dos_date), &local) &&
         ::LocalFileTimeToFileTime(&local, &utc) && ::SetFileTime(file_.Get(), nullptr, nullptr, &utc);
}
