// A setup engine for the setup-run tests, carried in the test packages as
// Engine.exe. It appends a report of its start to the file named by the
// environment variable DUNVEX_ENGINE_REPORT: its command line, its show
// state and the files beside it (names in UTF-8). Its own switches (given by the package's
// engine entry or the stub's command line):
//   /ExitCode=N     end with exit code N (default 0)
//   /KeepAtom       leave the completion atom: the run did not complete
//   /Dialog=MS      leave behind a process that shows a window of the engine
//                   dialog class for MS milliseconds, then notes "dialog
//                   closed" in the report
//   /DialogSignals  with /Dialog: the dialog's process signals completion
//                   (deletes the atom) when its window closes, the engine
//                   itself does not
//   /AtomAfter=MS   signal late: leave behind a process that deletes the
//                   completion atom MS milliseconds after the engine ended,
//                   then notes "late signal" (or "late signal: no atom") and
//                   "helper ended" in the report; the engine itself does not
//   /Sleep=MS       stay MS milliseconds before ending
//   /InstallTo=DIR  copy the other files beside it into DIR, replacing
//                   what is there, as an installing engine does; a copy
//                   that fails keeps the atom (the run did not complete)
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package/engine_command.h"
#include "util/command_line.h"

namespace {

std::string OwnPath() {
  char path[MAX_PATH + 1] = {};
  return std::string(path, ::GetModuleFileNameA(nullptr, path, MAX_PATH));
}

void Report(const std::string& text) {
  char path[MAX_PATH + 1] = {};
  if (!::GetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", path, sizeof path)) return;
  HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

// The names in UTF-8, read with the wide functions: a name arrives as it was
// meant or not at all, whatever the system's ANSI code page.
std::string FilesBeside() {
  wchar_t own[MAX_PATH + 1] = {};
  const std::wstring path(own, ::GetModuleFileNameW(nullptr, own, MAX_PATH));
  const std::wstring pattern = path.substr(0, path.find_last_of(L'\\')) + L"\\*";
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      char name[MAX_PATH * 4] = {};
      ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
      names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += "|" + name;
  return list + "|";
}

// Copies every file beside the engine but itself into `target`.
bool InstallBeside(const std::string& own_path, const std::string& target) {
  const std::string folder = own_path.substr(0, own_path.find_last_of('\\'));
  bool all = true;
  std::string copied;
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || lstrcmpiA(name.c_str(), "Engine.exe") == 0)
      continue;
    const bool ok =
        ::CopyFileA((folder + "\\" + name).c_str(), (target + "\\" + name).c_str(), FALSE) != FALSE;
    all = all && ok;
    copied += (ok ? "|" : "|FAILED ") + name;
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  Report("installed=" + copied + "|\n");
  return all;
}

// Deletes the run's completion atom; false when it was not there.
bool SignalCompletion(const std::string& token) {
  const std::string atom_name = setup::kCompletionAtomPrefix + token;
  const ATOM atom = ::GlobalFindAtomA(atom_name.c_str());
  if (atom) ::GlobalDeleteAtom(atom);
  return atom != 0;
}

// Starts a process of this program with `switches`, which outlasts this one
// (a real engine's final window or helper does).
void LeaveBehind(const std::string& own_path, const std::string& switches) {
  std::string line = "\"" + own_path + "\" " + switches;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(own_path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
}

// The event by which the late signal's process tells the engine it runs.
std::string HelperEventName(const std::string& token) { return "DunvexTestEngineHelper" + token; }

// The late signal's process: it signals MS milliseconds after it told the
// engine, which then ends at once, that it runs.
int SignalLate(const std::string& token, DWORD milliseconds) {
  if (HANDLE running = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, HelperEventName(token).c_str())) {
    ::SetEvent(running);
    ::CloseHandle(running);
  }
  ::Sleep(milliseconds);
  Report(SignalCompletion(token) ? "late signal\n" : "late signal: no atom\n");
  Report("helper ended\n");
  return 0;
}

// The dialog process: a top-level window of the run's dialog class.
int ShowDialog(const std::string& token, DWORD milliseconds, bool signals) {
  const std::string class_name = setup::kEngineDialogClassPrefix + token;
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = ::DefWindowProcA;
  window_class.hInstance = ::GetModuleHandleA(nullptr);
  window_class.lpszClassName = class_name.c_str();
  ::RegisterClassA(&window_class);
  HWND window = ::CreateWindowExA(0, class_name.c_str(), "Setup finished", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                  100, nullptr, nullptr, window_class.hInstance, nullptr);
  const DWORD end = ::GetTickCount() + milliseconds;
  while (::GetTickCount() < end) {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    ::Sleep(10);
  }
  Report("dialog closed\n");
  ::DestroyWindow(window);
  if (signals) SignalCompletion(token);
  return 0;
}

}  // namespace

int main() {
  const std::string line = ::GetCommandLineA();
  const std::string own_path = OwnPath();
  const std::string tail = CommandLineTail(line, own_path);
  const std::string token = SwitchValue(tail, "/TH_ID=", "");
  if (HasSwitch(tail, "/DialogChild"))
    return ShowDialog(token, static_cast<DWORD>(SwitchInt64(tail, "/Dialog=", 0)),
                      HasSwitch(tail, "/DialogSignals"));
  if (HasSwitch(tail, "/SignalChild"))
    return SignalLate(token, static_cast<DWORD>(SwitchInt64(tail, "/AtomAfter=", 0)));

  STARTUPINFOA startup{};
  ::GetStartupInfoA(&startup);
  Report("line=" + line + "\nshow=" + std::to_string(startup.wShowWindow) + "\nfiles=" + FilesBeside() +
         "\n");

  const bool dialog_signals = HasSwitch(tail, "/DialogSignals");
  if (const int64_t dialog = SwitchInt64(tail, "/Dialog=", 0); dialog > 0) {
    // The dialog lives in a process of its own that outlasts this one, as a
    // real engine's final window does.
    LeaveBehind(own_path, "/DialogChild /TH_ID=" + token + " /Dialog=" + std::to_string(dialog) +
                              (dialog_signals ? " /DialogSignals" : ""));
    // Let the window appear before this process ends.
    ::Sleep(500);
  }
  const int64_t late = SwitchInt64(tail, "/AtomAfter=", 0);
  if (late > 0) {
    // The helper's time counts from the engine's end, however long the
    // system takes to start it.
    HANDLE running = ::CreateEventA(nullptr, TRUE, FALSE, HelperEventName(token).c_str());
    LeaveBehind(own_path, "/SignalChild /TH_ID=" + token + " /AtomAfter=" + std::to_string(late));
    ::WaitForSingleObject(running, 30000);
    ::CloseHandle(running);
  }
  if (const int64_t sleep = SwitchInt64(tail, "/Sleep=", 0); sleep > 0) ::Sleep(static_cast<DWORD>(sleep));
  bool installed = true;
  if (const std::string target = SwitchValue(tail, "/InstallTo=", ""); !target.empty())
    installed = InstallBeside(own_path, target);
  if (installed && !HasSwitch(tail, "/KeepAtom") && !dialog_signals && late <= 0) SignalCompletion(token);
  return static_cast<int>(SwitchInt64(tail, "/ExitCode=", 0));
}
