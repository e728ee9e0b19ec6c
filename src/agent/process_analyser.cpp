// The process analyser's operations over the process list and TAnalizer.
#include "agent/process_analyser.h"

#include <algorithm>
#include <vector>

#include "agent/process_list.h"
#include "agent/window_analizer.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/string_ops.h"
#include "util/system_text.h"
#include "util/trace.h"
#include "util/win32_handle.h"

namespace {

// The step of the waits, in which the thread's windows are served.
constexpr int64_t kWaitStepMs = 1000;

bool Listed(DWORD id) {
  const std::vector<DWORD> ids = ProcessIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool IsProcessRunning(const std::string& path) { return FindProcessId(path, false) != 0; }

void WaitForProcessEnd(const std::string& path, int64_t limit_ms, uint32_t grace_ms) {
  const int64_t start = MsClock();
  // Time for the program to act on a close request it was just sent.
  if (grace_ms > 0) WaitPumping(0, grace_ms);
  const DWORD id = FindProcessId(path, false);
  if (id == 0) return;
  // The handle keeps the id from passing to a new process while we wait,
  // and ends a round as soon as the process ends; without the right to hold
  // one, the id list tells after each round.
  const KernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, id));
  const auto ended = [&process, id] {
    return process ? ::WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT : !Listed(id);
  };
  do {
    if (process)
      WaitPumpingFor(process.Get(), kWaitStepMs);
    else
      WaitPumping(0, kWaitStepMs);
  } while (!(limit_ms > 0 && MsClock() - start > limit_ms) && !ended());
}

HWND FindProcessWindow(const std::string& path, bool full_path_only) {
  const DWORD id = FindProcessId(path, full_path_only);
  if (id == 0) return nullptr;
  TAnalizer analizer(id);
  return analizer.MainWindow();
}

bool PostToProcessWindow(const std::string& path, bool full_path_only, UINT message, WPARAM wparam,
                         LPARAM lparam) {
  const HWND window = FindProcessWindow(path, full_path_only);
  return window && ::PostMessageA(window, message, wparam, lparam);
}

bool CloseProcessWindow(const std::string& path) {
  return PostToProcessWindow(path, true, WM_CLOSE, kShutDownWParam, kShutDownLParam);
}

bool QuitProcessWindow(const std::string& path) {
  return PostToProcessWindow(path, true, WM_QUIT, kShutDownWParam, kShutDownLParam);
}

bool TerminateProcessByPath(const std::string& path) {
  const DWORD id = FindProcessId(path, true);
  Trace({"PID=", std::to_string(id), "\t   Exists=", BoolToText(FileExists(Trim(Unquote(path)))), "\t  >",
         path, "<"});
  if (id == 0) return false;
  const KernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, id));
  return process && ::TerminateProcess(process.Get(), 0);
}
