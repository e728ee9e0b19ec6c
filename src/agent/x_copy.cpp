// The agent's "X_" copy on Windows.
#include "agent/x_copy.h"

#include <windows.h>

#include "agent/process_analyser.h"
#include "agent/x_copy_text.h"
#include "package/file_info.h"
#include "util/agent_log.h"
#include "util/command_line.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/process_start.h"
#include "util/string_ops.h"
#include "util/system_text.h"
#include "util/trace.h"

namespace {

// How long a plain agent started with switches waits for its copy's window.
constexpr int64_t kCopyWaitMs = 3000;

}  // namespace

bool X_ExeIsRunning(const std::string& agent_exe_name) {
  return ::FindWindowA(XAgentWindowClassName(agent_exe_name).c_str(), nullptr) != nullptr;
}

void CreateAndRun_X_Exe(const TGFileInfo& own, const std::string& own_path, const std::string& command_tail) {
  const std::string zz = SwitchValue(command_tail, "/_ZZ=", "");
  WriteAgentLog("CreateAndRun_X_Exe() --- Start");
  TraceStep({" CreateAndRun_X_Exe-1 ", zz});
  const bool wanted = own.AgentMode() && !(X_ExeIsRunning(own.AgentExeName()) && zz != "99") &&
                      SameTextTrimmed(FileNamePart(own_path), own.AgentExeName());
  if (wanted) {
    TraceStep({" CreateAndRun_X_Exe-2"});
    const int64_t wait = SwitchInt64(command_tail, "/WAIT=", 0);
    WriteAgentLog({"Wait ", std::to_string(wait), " SEC"});
    WaitPumping(0, wait * 1000);
    const std::string x_path = XCopyPath(own_path);
    // A hand-over after an update: the copy being replaced may still be
    // ending; its file can be replaced only once its process is gone.
    if (zz == "99") {
      const int64_t start = MsClock();
      while (IsProcessRunning(x_path) && MsClock() - start < kHandOverWaitMs) WaitPumping(0, kHandOverPollMs);
    }
    ::CopyFileA(own_path.c_str(), x_path.c_str(), FALSE);
    WriteAgentLog("Create X_ File ");
    const std::string line = XCopyCommandLine(x_path, SwitchValue(command_tail, "/TRANSIENT=", ""),
                                              SwitchValue(command_tail, "/DELAY=", ""));
    WriteAgentLog({"WinExec: ", line});
    StartProgram(x_path, line, SW_HIDE);
    // Give the switches forwarded next a window to go to: the copy's
    // process alone is not enough, its window must be there to receive them.
    if (!command_tail.empty()) {
      const int64_t start = MsClock();
      while (FindProcessWindow(x_path, true) == nullptr && MsClock() - start < kCopyWaitMs)
        WaitPumping(0, kHandOverPollMs);
    }
  }
  WriteAgentLog("CreateAndRun_X_Exe() --- End");
}
