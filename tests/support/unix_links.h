// Links as an attacker on the same machine makes them. Wine shows a Unix
// symbolic link to a folder as a folder link (a reparse point), but cannot
// make one from the Windows side; a test makes it with the system's own ln,
// which Wine starts like any program.
#pragma once

#include <windows.h>

#include <string>

namespace fixture {

// The Unix path of a Windows path under Wine; empty when there is none.
inline std::string UnixPath(const std::string& windows_path) {
  using UnixFileName = char*(CDECL*)(LPCWSTR);
  const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_file_name) return {};
  std::wstring wide(windows_path.size() + 1, L'\0');
  wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide.data(),
                                                        static_cast<int>(wide.size()))));
  char* unix_path = unix_file_name(wide.c_str());
  if (!unix_path) return {};
  std::string result = unix_path;
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  return result;
}

// Starts a Unix command line (absolute program path). Wine cannot wait for
// a Unix program: the caller polls for its effect.
inline bool RunUnix(std::string line) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

// Polls for up to ten seconds; true once `exists` says so.
inline bool PathBecomes(const std::string& path, bool exists) {
  for (int i = 0; i < 500; ++i) {
    const bool there = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (there == exists) return true;
    ::Sleep(20);
  }
  return false;
}

// Makes `link` a symbolic link to `target` (both Windows paths; the link's
// folder must exist, the link itself must not); true when it is there.
inline bool MakeUnixLink(const std::string& target, const std::string& link) {
  const std::string unix_target = UnixPath(target);
  const std::string unix_link = UnixPath(link);
  if (unix_target.empty() || unix_link.empty()) return false;
  return RunUnix("/bin/ln -s \"" + unix_target + "\" \"" + unix_link + "\"") && PathBecomes(link, true);
}

// Removes a link made by MakeUnixLink, never what it leads to.
inline void RemoveUnixLink(const std::string& link) {
  const std::string unix_link = UnixPath(link);
  if (!unix_link.empty() && RunUnix("/bin/rm -f \"" + unix_link + "\"")) PathBecomes(link, false);
}

}  // namespace fixture
