// Listing processes and reading their executables through PSAPI.
#include "agent/process_list.h"

#include <psapi.h>

#include <algorithm>

#include "util/system_library.h"
#include "util/win32_handle.h"

namespace {

constexpr const char* kPsapi = "PSAPI.dll";

// The process's PSAPI functions: bound on the first search, kept for the
// life of the process like the library itself. Never in the import table,
// so a PSAPI.dll left beside a downloaded setup file is never loaded.
struct Psapi {
  // The names expand to the K32 functions of kernel32; the signatures are
  // the same, and the functions are looked up by their PSAPI names.
  decltype(&::EnumProcesses) enum_processes;
  decltype(&::EnumProcessModules) enum_process_modules;
  decltype(&::GetModuleFileNameExA) module_file_name;
  decltype(&::GetModuleBaseNameA) module_base_name;
};

const Psapi& BoundPsapi() {
  static const Psapi psapi{
      LoadProcAs<decltype(&::EnumProcesses)>(kPsapi, "EnumProcesses"),
      LoadProcAs<decltype(&::EnumProcessModules)>(kPsapi, "EnumProcessModules"),
      LoadProcAs<decltype(&::GetModuleFileNameExA)>(kPsapi, "GetModuleFileNameExA"),
      LoadProcAs<decltype(&::GetModuleBaseNameA)>(kPsapi, "GetModuleBaseNameA"),
  };
  return psapi;
}

// The id list grows by this many bytes while the system fills it, up to the
// limit (65,536 processes), so that no machine makes the search grow without
// end; a list cut there is searched as it is.
constexpr DWORD kIdListStep = 1024;
constexpr DWORD kIdListLimit = 256 * 1024;

// Room for a module's names. A name that fills it may be cut and is not
// used: a cut path could equal a shorter wanted one.
constexpr DWORD kNameRoom = 1024;
// The longest short path asked for (the longest path Windows knows).
constexpr DWORD kShortPathLimit = 32768;

using ModuleText = decltype(&::GetModuleFileNameExA);

std::string ReadModuleText(ModuleText read, HANDLE process, HMODULE module) {
  char text[kNameRoom] = {};
  const DWORD length = read(process, module, text, kNameRoom);
  if (length == 0 || length >= kNameRoom - 1) return "";
  return std::string(text, length);
}

}  // namespace

std::vector<DWORD> ProcessIds() {
  const auto enum_processes = BoundPsapi().enum_processes;
  if (!enum_processes) return {};
  std::vector<DWORD> ids;
  for (DWORD room = kIdListStep;; room += kIdListStep) {
    ids.resize(room / sizeof(DWORD));
    DWORD filled = 0;
    if (!enum_processes(ids.data(), room, &filled)) return {};
    // A full list may have been cut: ask again with more room.
    if (filled < room || room >= kIdListLimit) {
      ids.resize(std::min(filled, room) / sizeof(DWORD));
      return ids;
    }
  }
}

ProcessImage ProcessImageOf(DWORD id) {
  const Psapi& psapi = BoundPsapi();
  if (!psapi.enum_process_modules || !psapi.module_file_name || !psapi.module_base_name) return {};
  const KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
  if (!process) return {};
  // The first module is the executable.
  HMODULE module = nullptr;
  DWORD needed = 0;
  if (!psapi.enum_process_modules(process.Get(), &module, sizeof module, &needed) || !module) return {};
  ProcessImage image{ReadModuleText(psapi.module_file_name, process.Get(), module),
                     ReadModuleText(psapi.module_base_name, process.Get(), module)};
  if (image.full_path.empty() || image.file_name.empty()) return {};
  return image;
}

std::string ShortPathOf(const std::string& path) {
  std::string buffer(MAX_PATH + 1, '\0');
  // A second call when the first reports the room it needs.
  for (int call = 0; call < 2; ++call) {
    const DWORD length = ::GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length > kShortPathLimit) return "";
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(length, '\0');
  }
  return "";
}

DWORD FindProcessId(std::string_view path, bool full_path_only) {
  const ProcessPathMatch match(path, full_path_only, ShortPathOf);
  const std::vector<DWORD> ids = ProcessIds();
  for (auto id = ids.rbegin(); id != ids.rend(); ++id)
    if (*id != 0 && match.Matches(ProcessImageOf(*id))) return *id;
  return 0;
}
