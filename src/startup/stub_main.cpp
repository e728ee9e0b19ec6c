// Process entry of the stub and the choice of its role.
#include "startup/stub_main.h"

#include <windows.h>

#include "agent/agent.h"
#include "agent/control_messages.h"
#include "agent/update_shortcuts.h"
#include "agent/x_copy.h"
#include "net/download_abort.h"
#include "net/wininet_binding.h"
#include "package/engine_command.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "package/setup_run.h"
#include "package/temp_folder.h"
#include "startup/roles.h"
#include "startup/self_removal.h"
#include "ui/main_window.h"
#include "util/agent_log.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/system_info.h"
#include "util/system_text.h"
#include "util/trace.h"

namespace {

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

// How long a new agent copy waits for the one it replaces to end.
constexpr int64_t kHandOverWaitMs = 30000;

RoleFacts OwnRoleFacts(const StubRun& stub) {
  RoleFacts facts;
  facts.agent_mode = stub.own.AgentMode();
  facts.own_file_name = FileNamePart(stub.own_path);
  facts.agent_exe_name = stub.own.AgentExeName();
  facts.disk_span_relaunch = stub.own.DiskSpanRelaunch();
  facts.span_cd_level = SwitchInt64(stub.command_tail, "/SpanCdLvl=", 1);
  return facts;
}

// The main window of the setup role or of the agent, with the run it drives.
// `x_agent`: the X_ copy, which reads the test mode before its window.
void RunOwnMainWindow(StubRun& stub, const std::string& class_name, bool x_agent) {
  const TGFileInfo& own = stub.own;
  TempFolders folders(stub.own_path);
  // The disk-span copy runs in the folder its starter made for it.
  if (IsDiskSpanCopy(OwnRoleFacts(stub)))
    folders.AdoptStartersFolder(SwitchValue(stub.command_tail, setup::kSpanTempFolderSwitch, ""));
  RunContext run{own, stub.own_path, stub.command_tail, folders};
  Agent agent(own, stub.own_path, run);
  if (own.AgentMode()) agent.ReadStartSwitches(stub.command_tail);
  if (x_agent) {
    WriteAgentLog("CheckTestMode");
    agent.RefreshTestMode(true);
    WriteAgentLog("WinMain");
  }
  // An update replaces the installation's shortcuts as its INFO file asks.
  UpdateShortcuts shortcuts(own, ProgramDir(true));
  run.before_engine = [&shortcuts] { shortcuts.Read(); };
  run.after_completion = [&shortcuts] { shortcuts.RemoveAsAsked(); };

  MainWindowSettings settings;
  settings.class_name = class_name;
  settings.title = own.LangString("s0", "Dunvex Installation Suite");
  settings.charset = own.Charset();
  settings.font_name = own.FontName();
  settings.font_size = own.FontSize();
  settings.on_close = CloseMainWindow;
  settings.on_destroy = [&folders] {
    SetDownloadAbort(true);
    folders.DeleteTempFolder();
  };
  if (own.AgentMode()) {
    // Agent mode: the timer drives the check cycle, whatever the file's name.
    settings.on_timer = [&agent] { agent.AgentTimerTick(); };
    settings.on_private_message = [&agent](UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
      return agent.OnPrivateMessage(message, wparam, lparam, result);
    };
  } else {
    settings.on_timer = [&run] { StartSetupMode(run); };
  }
  MainWindow window(settings);
  run.window = &window;
  window.Run();
  SetDownloadAbort(true);
  FreeInternetLibrary();
  agent.EndOfLoop();
  stub.exit_code = run.exit_code;
}

}  // namespace

void DoRunStubWin(StubRun& stub) {
  WriteAgentLog("DoRunStubWin() --- Start");
  const RoleFacts facts = OwnRoleFacts(stub);
  const std::string class_name = MainWindowClassName(facts.agent_mode, stub.own_path);
  const bool x_running_at_start = X_ExeIsRunning(stub.own.AgentExeName());
  WriteAgentLog({"X_ExeIsRunning=", TrueFalse(x_running_at_start)});
  WriteAgentLog({"ThisIs_Plain_AutoUpdate_Exe=", TrueFalse(ThisIs_Plain_AutoUpdate_Exe(facts))});
  WriteAgentLog({"ThisIs_X_AutoUpdate_Exe=", TrueFalse(ThisIs_X_AutoUpdate_Exe(facts))});
  // A renewed agent's copy can start while the copy it replaces is still
  // ending: it waits for that one (bounded) before it takes it for a running
  // instance of itself.
  if (ThisIs_X_AutoUpdate_Exe(facts)) {
    const int64_t start = MsClock();
    while (::FindWindowA(class_name.c_str(), nullptr) != nullptr && MsClock() - start < kHandOverWaitMs)
      WaitPumping(0, 200);
  }
  // One instance per role: a setup file per full path, an agent per name.
  if (::FindWindowA(class_name.c_str(), nullptr) == nullptr) {
    switch (ChooseRole(facts)) {
      case Role::kPlainAgent:
        CreateAndRun_X_Exe(stub.own, stub.own_path, stub.command_tail);
        break;
      case Role::kXAgent:
        RunOwnMainWindow(stub, class_name, true);
        WriteAgentLog("DeleteMySelf");
        DeleteMySelf(false);
        break;
      case Role::kDiskSpanStarter: {
        TempFolders folders(stub.own_path);
        if (!RelaunchFromTempCopy(stub.own_path, stub.command_tail, folders))
          stub.exit_code = kFailedExitCode;
        break;
      }
      case Role::kSetup:
        RunOwnMainWindow(stub, class_name, false);
        if (IsDiskSpanCopy(facts)) DeleteMySelf(true);
        break;
    }
  }
  if (ThisIs_Plain_AutoUpdate_Exe(facts)) HandleParamOK(stub.own_path, stub.command_tail, x_running_at_start);
  WriteAgentLog("DoRunStubWin() --- End");
}

int StubMain() {
  const std::string command_line = ::GetCommandLineA();
  const std::string own_path = ProgramFile();
  TraceStep({" ==== STUB START ====> ", command_line, "<"});
  TraceStep({" ==== Version=", FileVersionText("")});
  uint32_t exit_code = 0;
  {
    const TGFileInfo own(own_path);
    StubRun stub{own, own_path, CommandLineTail(command_line, own_path)};
    SetAgentLogEnabled(own.AgentMode() && own.AgentLog());
    if (ThisIs_X_AutoUpdate_Exe(OwnRoleFacts(stub))) SetAgentLogPrefix(" X ");
    WriteAgentLog("");
    WriteAgentLog("");
    WriteAgentLog({"=== START === ", own_path});
    WriteAgentLog({"CommandLine=", command_line});
    WriteAgentLog({"Agent Version=", FileVersionText("")});
    TraceStep({" ==== ThisIs_AutoUpdateProg=", TrueFalse(own.AgentMode())});
    DoRunStubWin(stub);
    exit_code = stub.exit_code;
  }  // the own package is released before the end trace
  TraceStep({" ==== STUB END ====> ", command_line, "<"});
  Trace("");
  WriteAgentLog({"=== EXIT === ", own_path});
  WriteAgentLog("");
  return static_cast<int>(exit_code);
}
