// Win32 implementation of the file utilities.
#include "util/files.h"

#include <winioctl.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "util/code_page_text.h"
#include "util/file_writer.h"
#include "util/message_pump.h"
#include "util/narrow.h"
#include "util/path_ops.h"
#include "util/string_ops.h"
#include "util/trace.h"
#include "util/win32_handle.h"

namespace {

// What FileSeek64 and FileSize64 return when the system call fails; ReadFileText tests for it
// before sizing its buffer.
constexpr uint64_t kFailed = UINT64_MAX;
// Lets an open succeed while others hold the file or device open for reading or writing;
// ReadFileText and EjectCD both open this way.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The largest piece handed to one ReadFile or WriteFile call; DWORD counts
// cannot carry a 64-bit build's larger strings.
constexpr uint64_t kMaxIoPiece = 0x40000000;
// The largest file ReadFileText takes whole.
constexpr uint64_t kMaxWholeFileBytes = 256u << 20;

// A missing path gives INVALID_FILE_ATTRIBUTES, so every caller tests for that value before
// reading any attribute bit.
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

// Calls visit(entry) for each match of the pattern until it returns false.
template <typename Visit>
void ForEachEntry(const std::string& pattern, Visit visit) {
  // The one entry record is reused by FindNextFileA. The first match is visited before any
  // FindNextFileA call, and FindHandle closes the search on every return, including an early stop.
  WIN32_FIND_DATAA entry{};
  FindHandle find(::FindFirstFileA(pattern.c_str(), &entry));
  if (!find) return;
  do {
    if (!visit(entry)) return;
  } while (::FindNextFileA(find.Get(), &entry));
}

// Sub-folders that the tree walks enter. Hidden and system folders stay out:
// they hold the system's own data (recycle bin, volume information, the
// compatibility junctions of user profiles).
bool IsWalkedFolder(const WIN32_FIND_DATAA& entry) {
  // "." and ".." must be excluded, or the recursive searches would enter the same folder again
  // without end.
  const std::string_view name = entry.cFileName;
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) && name != "." &&
         name != "..";
}

// The deletions walk folders in UTF-16: extraction creates files under
// names that the system's ANSI code page may not hold, and those must go as
// well.
template <typename Visit>
void ForEachWideEntry(const std::u16string& pattern, Visit visit) {
  // Each name is copied out of cFileName before visit runs, so it stays valid after the next
  // FindNextFileW overwrites the entry.
  WIN32_FIND_DATAW entry{};
  FindHandle find(::FindFirstFileW(WidePointer(pattern), &entry));
  if (!find) return;
  do {
    if (!visit(entry, std::u16string(reinterpret_cast<const char16_t*>(entry.cFileName)))) return;
  } while (::FindNextFileW(find.Get(), &entry));
}

// The same filter as IsWalkedFolder, applied to the UTF-16 name that ForEachWideEntry hands over.
bool IsWalkedWideFolder(const WIN32_FIND_DATAW& entry, const std::u16string& name) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) && name != u"." &&
         name != u"..";
}

bool WideDirExists(const std::u16string& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePointer(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Found names come back without a folder, so they are joined to the pattern's text up to its last
// backslash, slash or colon. For example, "C:\x\*.tmp" gives "C:\x\". The result tells whether any
// non-folder matched, not whether every deletion succeeded.
bool DeleteFilesWide(const std::u16string& pattern, bool clear_attributes) {
  const size_t cut = pattern.find_last_of(u"\\/:");
  const std::u16string folder = cut == std::u16string::npos ? u"" : pattern.substr(0, cut + 1);
  bool matched = false;
  ForEachWideEntry(pattern, [&](const WIN32_FIND_DATAW& entry, const std::u16string& name) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    matched = true;
    const std::u16string path = folder + name;
    // DeleteFileW refuses read-only files, so clearing the attributes first lets those go too.
    if (clear_attributes) ::SetFileAttributesW(WidePointer(path), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(WidePointer(path));
    return true;
  });
  return matched;
}

// Files go first, then links, then real subfolders depth first, and finally the folder itself.
// RemoveDirectoryW only removes empty folders, so hidden or system subfolders, which are never
// entered, keep the folder and its parents in place.
bool DeleteTreeWide(const std::u16string& folder, bool clear_attributes) {
  const DWORD attributes = ::GetFileAttributesW(WidePointer(folder));
  // A folder that is itself a link or junction: only the link goes, never
  // what it leads to.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ::RemoveDirectoryW(WidePointer(folder));
    // Here success means the link itself is gone.
    return !WideDirExists(folder);
  }
  // Taken before any deletion, so a folder that was never there reports false rather than success.
  const bool existed = WideDirExists(folder);
  // "C:\a" becomes "C:\a\"; a folder that already ends in a backslash is not doubled.
  const std::u16string base = folder.ends_with(u'\\') ? folder : folder + u"\\";
  DeleteFilesWide(base + u"*.*", clear_attributes);
  // Collected first so that no search handle stays open across the deletions.
  std::vector<std::u16string> links;
  std::vector<std::u16string> folders;
  // This is a second search, opened after the file deletions, so it lists only what is left.
  ForEachWideEntry(base + u"*.*", [&](const WIN32_FIND_DATAW& entry, const std::u16string& name) {
    if (IsWalkedWideFolder(entry, name))
      (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? links : folders).push_back(base + name);
    return true;
  });
  // A junction or folder link leads out of the tree: remove the link, never
  // what it points to.
  for (const std::u16string& link : links) ::RemoveDirectoryW(WidePointer(link));
  // The recursion depth follows the depth of the tree; each level collects its own lists before
  // descending.
  for (const std::u16string& sub : folders) DeleteTreeWide(sub, clear_attributes);
  ::RemoveDirectoryW(WidePointer(folder));
  return existed && !WideDirExists(folder);
}

// The folder's last character is judged with the system code page's lead-byte test when deciding
// whether a backslash is already there.
std::string WithBackslash(const std::string& folder) {
  return SetTrailingBackslash(folder, true, IsSystemLeadByte);
}

using DiskFreeSpaceExQuery = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Bound by name: the extended query came after the first Windows releases.
DiskFreeSpaceExQuery ExtendedFreeSpaceQuery() {
  // The lookup runs once, on the first call. It gives null when kernel32 lacks the export, which
  // sends DiskFreeBytes to the older cluster query. The cast goes through void(*)() to turn the
  // FARPROC into the typed pointer.
  static const DiskFreeSpaceExQuery query = [] {
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    const FARPROC proc = kernel ? ::GetProcAddress(kernel, "GetDiskFreeSpaceExA") : nullptr;
    return reinterpret_cast<DiskFreeSpaceExQuery>(reinterpret_cast<void (*)()>(proc));
  }();
  return query;
}

bool DriveHasType(const std::string& root, int drive_type) {
  // A negative drive_type never matches, so the drive searches find nothing and FindDirOnDrives
  // returns "".
  return drive_type >= 0 && ::GetDriveTypeA(root.c_str()) == static_cast<UINT>(drive_type);
}

template <typename Search>
std::string SearchDrives(int drive_type, Search search) {
  // A: and B: are floppy drives; touching them without a disk only stalls.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    // GetDriveTypeA needs the root with its backslash, such as "C:\".
    const std::string root = Concat({std::string(1, letter), ":\\"});
    if (!DriveHasType(root, drive_type)) continue;
    // Drives are tried in letter order, and the first non-empty result ends the search.
    std::string found = search(root);
    if (!found.empty()) return found;
  }
  return {};
}

template <typename Read>
std::string SystemFolder(bool add, Read read) {
  // The buffer holds MAX_PATH characters plus the terminator.
  char buffer[261] = {};
  const DWORD length = read(buffer, DWORD(sizeof buffer));
  // A result of 0 is a failure. A result at or beyond the buffer size is the size the call needed,
  // not a path, so both cases give "".
  if (length == 0 || length >= sizeof buffer) return {};
  return SetTrailingBackslash(std::string(buffer, length), add, IsSystemLeadByte);
}

// Prints the handle's integer value for the trace, including INVALID_HANDLE_VALUE.
std::string HandleText(HANDLE handle) { return std::to_string(reinterpret_cast<intptr_t>(handle)); }

}  // namespace

bool IsSystemLeadByte(unsigned char c) { return ::IsDBCSLeadByte(c) != FALSE; }

bool DirExists(const std::string& path) {
  // An empty path is refused before asking the system.
  if (path.empty()) return false;
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The trailing backslash is stripped first, and parents are created before the child. For example,
// "C:\a\b\" makes sure "C:\a" exists, then creates "b". Success is judged only by whether the
// folder exists at the end, so a folder someone else created in between still counts.
bool ForceDirectories(const std::string& folder) {
  const std::string path = SetTrailingBackslash(folder, false, IsSystemLeadByte);
  if (path.empty()) return false;
  if (DirExists(path)) return true;
  const size_t cut = LastBackslash(path, IsSystemLeadByte);
  if (cut != std::string::npos && cut > 0) ForceDirectories(path.substr(0, cut));
  ::CreateDirectoryA(path.c_str(), nullptr);
  return DirExists(path);
}

uint32_t FileDosDate(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      !::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !::FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  // The date goes in the high 16 bits and the time in the low 16, the same split
  // FileWriter::SetDosDate unpacks. A failure gives 0, which SetDosDate treats as "leave the date
  // alone".
  return uint32_t(date) << 16 | time;
}

uint64_t FileSeek64(HANDLE file, int origin, int64_t distance) {
  LARGE_INTEGER move{};
  move.QuadPart = distance;
  LARGE_INTEGER position{};
  // origin is passed through as the move method, so it must be FILE_BEGIN, FILE_CURRENT or
  // FILE_END. The result is the new position.
  if (!::SetFilePointerEx(file, move, &position, static_cast<DWORD>(origin))) return kFailed;
  return static_cast<uint64_t>(position.QuadPart);
}

uint64_t FileSize64(HANDLE file) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return kFailed;
  return static_cast<uint64_t>(size.QuadPart);
}

// Reads the size from the directory entry without opening the file. A missing file gives 0, the
// same as an empty one.
uint64_t FileSizeByName(const std::string& path) {
  WIN32_FIND_DATAA entry{};
  const FindHandle find(::FindFirstFileA(path.c_str(), &entry));
  if (!find) return 0;
  return (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

std::string ReadFileText(const std::string& path, uint64_t max_length) {
  if (!FileExists(path)) return {};
  const FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  const uint64_t size = FileSize64(file.Get());
  if (size == kFailed) return {};
  // When max_length is set, the smaller of it and the size is read. For example, a 1000-byte file
  // with max_length 16 reads 16 bytes.
  const uint64_t count = max_length != 0 ? std::min(size, max_length) : (size & 0xFFFFFFFFu);
  // Whole-file reads are for texts and small images; a larger request is
  // refused here instead of gambling the process on one allocation.
  if (size == 0 || count == 0 || count > kMaxWholeFileBytes) return {};
  std::string text(static_cast<size_t>(count), '\0');
  uint64_t done = 0;
  // Reads in pieces of at most 1 GiB. A read that returns 0 bytes ends the loop, and any shortfall
  // gives "".
  while (done < count) {
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(count - done, kMaxIoPiece));
    if (!::ReadFile(file.Get(), text.data() + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  if (done != count) return {};
  return text;
}

bool WriteToFile(const std::string& path, const std::string& content, uint32_t dos_date, bool append) {
  // Append mode also shares write access with others, while create mode replaces any existing
  // file.
  FileWriter file(path, append ? FileWriter::Mode::kAppend : FileWriter::Mode::kCreate, append);
  if (!file.IsOpen()) return false;
  const uint64_t done = WriteInChunks(content.size(), [&](uint64_t offset, uint64_t count) -> uint64_t {
    return file.Append(content.data() + offset, Narrow<size_t>(count)) ? count : 0;
  });
  const bool complete = done == content.size();
  // The date is set only after every byte is written, and a failure to set it does not change the
  // result.
  if (complete) file.SetDosDate(dos_date);
  return complete;
}

bool AppendToFile(const std::string& path, const std::string& content) {
  FileWriter file(path, FileWriter::Mode::kAppend, true);
  return file.Append(content);
}

double DiskFreeBytes(const std::string& path) {
  const std::string volume = VolumeRootOf(path, false);
  if (volume.empty()) return -1;
  const std::string drive_root = VolumeRootOf(path, true);
  // Free bytes available to the caller are asked for the volume root first and then for the drive
  // root. If the extended query exists but both attempts fail, the older query is not tried.
  if (const DiskFreeSpaceExQuery query = ExtendedFreeSpaceQuery()) {
    ULARGE_INTEGER available{};
    if (query(volume.c_str(), &available, nullptr, nullptr) ||
        query(drive_root.c_str(), &available, nullptr, nullptr))
      return static_cast<double>(available.QuadPart);
    return -1;
  }
  DWORD sectors_per_cluster = 0;
  DWORD bytes_per_sector = 0;
  DWORD free_clusters = 0;
  DWORD total_clusters = 0;
  if (!::GetDiskFreeSpaceA(drive_root.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                           &total_clusters))
    return -1;
  // The old query's cluster size is a 32-bit product; only the total needs more.
  const DWORD cluster = sectors_per_cluster * bytes_per_sector;
  // The product is formed in double, so it cannot wrap. For example, 4096-byte clusters with
  // 2,000,000 free give 8,192,000,000.
  return static_cast<double>(cluster) * static_cast<double>(free_clusters);
}

// The folder itself is checked first, then walked subfolders depth first. YieldX(0) runs after
// every entry, and the first hit stops every level of the recursion.
std::string FindFileInTree(const std::string& folder, const std::string& name) {
  const std::string base = WithBackslash(folder);
  if (FileExists(base + name)) return base + name;
  std::string found;
  ForEachEntry(Concat({base, "*.*"}), [&](const WIN32_FIND_DATAA& entry) {
    if (IsWalkedFolder(entry)) found = FindFileInTree(base + entry.cFileName, name);
    YieldX(0);
    return found.empty();
  });
  return found;
}

std::string FindFileOnDrives(const std::string& name, int drive_type) {
  return SearchDrives(drive_type, [&](const std::string& root) { return FindFileInTree(root, name); });
}

std::string FindDirInTree(const std::string& folder, const std::string& name) {
  // When ReversePosNoCase reports 1 for "\name" in the folder, the folder is returned as given,
  // with no backslash added.
  if (ReversePosNoCase(Concat({"\\", name}), folder) == 1) return folder;
  const std::string base = WithBackslash(folder);
  std::string found;
  ForEachEntry(Concat({base, "*.*"}), [&](const WIN32_FIND_DATAA& entry) {
    if (IsWalkedFolder(entry)) found = FindDirInTree(base + entry.cFileName, name);
    YieldX(0);
    return found.empty();
  });
  return found;
}

std::string FindDirOnDrives(const std::string& name, int drive_type) {
  // A name with ":\" at position 2, such as "D:\Data", is checked in place: its drive must have
  // the type and the folder must exist. No search is made.
  if (Pos(":\\", name) == 2)
    return DriveHasType(name.substr(0, 3), drive_type) && DirExists(name) ? name : "";
  return SearchDrives(drive_type, [&](const std::string& root) { return FindDirInTree(root, name); });
}

bool DeleteFiles(const std::string& pattern, bool clear_attributes) {
  // Code page 0 is the system ANSI code page. A pattern that does not convert deletes nothing and
  // gives false.
  const std::optional<std::u16string> wide = WideFromCodePage(pattern, 0);
  return wide && DeleteFilesWide(*wide, clear_attributes);
}

bool DeleteTree(const std::string& folder, bool clear_attributes) {
  // An empty folder would make the base "\", the root of the current drive, so it is refused.
  if (folder.empty()) return false;
  const std::optional<std::u16string> wide = WideFromCodePage(folder, 0);
  return wide && DeleteTreeWide(*wide, clear_attributes);
}

bool EjectCD(const std::string& path) {
  if (path.empty()) return false;
  // Only the first character is used, as a drive letter in either case.
  const char letter = UpperAscii(path[0]);
  if (letter < 'A' || letter > 'Z') return false;
  if (::GetDriveTypeA(Concat({std::string(1, letter), ":\\"}).c_str()) != DRIVE_CDROM) return false;
  const std::string device = Concat({"\\\\.\\", std::string(1, letter), ":"});
  FileHandle drive(::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  Trace({"EjectCD-2: ", device, " ", HandleText(drive.Get())});
  if (!drive) {
    // Without write access (a restricted user) the eject request still works
    // on most drives.
    drive.Reset(::CreateFileA(device.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    Trace({"EjectCD-3: ", device, " ", HandleText(drive.Get())});
  }
  if (!drive) return false;
  DWORD returned = 0;
  // Returns the eject request's own result. The handle is closed when drive goes out of scope.
  return ::DeviceIoControl(drive.Get(), IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0, &returned,
                           nullptr) != FALSE;
}

std::string ProgramFile() {
  std::string buffer(MAX_PATH, '\0');
  // Paths longer than MAX_PATH only come back whole in a larger buffer.
  while (buffer.size() <= 65536) {
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

std::string ProgramDir(bool add) {
  const std::string file = ProgramFile();
  const size_t cut = LastBackslash(file, IsSystemLeadByte);
  if (cut == std::string::npos) return {};
  // cut + 1 keeps the backslash, then add decides whether the result ends with one.
  return SetTrailingBackslash(file.substr(0, cut + 1), add, IsSystemLeadByte);
}

std::string WindowsDir(bool add) {
  return SystemFolder(add, [](char* buffer, DWORD size) { return ::GetWindowsDirectoryA(buffer, size); });
}

std::string SystemDir(bool add) {
  return SystemFolder(add, [](char* buffer, DWORD size) { return ::GetSystemDirectoryA(buffer, size); });
}

std::string TempDir(bool add) {
  // GetTempPathA takes the size before the buffer, unlike the other two calls, so the lambda swaps
  // them into SystemFolder's order.
  return SystemFolder(add, [](char* buffer, DWORD size) { return ::GetTempPathA(size, buffer); });
}
