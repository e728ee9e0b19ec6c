// Win32 layer of the special folders. The shell's folder functions live in
// libraries that old systems may lack, so they are bound at run time, and
// always by full path from the system folder: setups run elevated from
// download folders, where a planted "SHFolder.dll" would otherwise be loaded.
#include "env/system_folders_win32.h"

#include <shlobj.h>

#include <cstring>
#include <optional>

#include "util/command_line.h"
#include "util/files.h"
#include "util/path_ops.h"
#include "util/settings.h"
#include "util/system_info.h"
#include "util/system_library.h"

namespace {

// Room for any path the shell functions write (they write at most MAX_PATH).
constexpr size_t kShellPathBuffer = 1025;

using GetFolderPath = decltype(&::SHGetFolderPathA);
using GetSpecialFolderPath = decltype(&::SHGetSpecialFolderPathA);

// All process-wide state of the special folders, in one place:
// - the two shell functions, bound on first use and kept for the process
//   (their libraries stay loaded; a library or function that is missing
//   stays missing, so the lookup is not repeated);
// - the origin caches: the setup's origin, once read from the command line,
//   does not change while the process runs.
struct EnvProcessState {
  std::optional<GetFolderPath> folder_path;
  std::optional<GetSpecialFolderPath> special_folder_path;
  std::string origin_exe;
  std::string origin_dir;
};

EnvProcessState& ProcessState() {
  static EnvProcessState state;
  return state;
}

std::string BufferText(const char* buffer) {
  return std::string(buffer, ::strnlen(buffer, kShellPathBuffer));
}

}  // namespace

std::string ShellFolderPath(int id) {
  std::optional<GetFolderPath>& bound = ProcessState().folder_path;
  if (!bound) bound = LoadProcAs<GetFolderPath>("SHFolder.dll", "SHGetFolderPathA");
  if (*bound == nullptr) return {};
  char buffer[kShellPathBuffer] = {};
  if ((*bound)(nullptr, id, nullptr, 0, buffer) != S_OK) return {};
  return BufferText(buffer);
}

std::string ShellSpecialFolder(int id) {
  std::optional<GetSpecialFolderPath>& bound = ProcessState().special_folder_path;
  if (!bound) bound = LoadProcAs<GetSpecialFolderPath>("shell32.dll", "SHGetSpecialFolderPathA");
  if (*bound == nullptr) return {};
  char buffer[kShellPathBuffer] = {};
  if (!(*bound)(nullptr, buffer, id, FALSE)) return {};
  return BufferText(buffer);
}

std::string SystemFolderSources::ShellFolderPath(int id) { return ::ShellFolderPath(id); }
std::string SystemFolderSources::ShellSpecialFolder(int id) { return ::ShellSpecialFolder(id); }
bool SystemFolderSources::DirExists(const std::string& path) { return ::DirExists(path); }
std::string SystemFolderSources::WindowsDir() { return ::WindowsDir(false); }
std::string SystemFolderSources::SystemDir() { return ::SystemDir(false); }
std::string SystemFolderSources::RegisteredOwner() { return ::RegisteredOwner(); }
std::string SystemFolderSources::RegistryText(const std::string& key, const std::string& name) {
  return ReadRegString(key, name, "", kUse64BitRegistryView);
}
LeadBytePredicate SystemFolderSources::LeadBytes() { return IsSystemLeadByte; }

std::string OriginExe() {
  std::string& cached = ProcessState().origin_exe;
  if (cached.empty())
    cached = SwitchValue(CommandLineTail(::GetCommandLineA(), ProgramFile()), "/OriginExe=", "");
  return cached.empty() ? ProgramFile() : cached;
}

std::string OriginDir() {
  std::string& cached = ProcessState().origin_dir;
  if (cached.empty()) {
    const std::string exe = OriginExe();
    // The folder part keeps its backslash until SetTrailingBackslash, so a
    // program in a drive's root gives the drive ("D:").
    const size_t cut = LastBackslash(exe, IsSystemLeadByte);
    if (cut != std::string::npos)
      cached = SetTrailingBackslash(exe.substr(0, cut + 1), false, IsSystemLeadByte);
  }
  return cached.empty() ? ProgramDir(false) : cached;
}
