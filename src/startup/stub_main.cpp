// Process entry of the stub and the choice of its role.
#include "startup/stub_main.h"

#include <windows.h>

#include "agent/control_messages.h"
#include "agent/x_copy.h"
#include "package/engine_command.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "startup/agent_role.h"
#include "startup/roles.h"
#include "startup/self_removal.h"
#include "startup/setup_role.h"
#include "util/agent_log.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/string_ops.h"
#include "util/system_info.h"
#include "util/system_text.h"
#include "util/trace.h"

namespace {

RoleFacts OwnRoleFacts(const RunContext& run) {
  RoleFacts facts;
  facts.agent_mode = run.own.AgentMode();
  facts.own_file_name = FileNamePart(run.own_path);
  facts.agent_exe_name = run.own.AgentExeName();
  facts.disk_span_relaunch = run.own.DiskSpanRelaunch();
  facts.span_cd_level = SwitchInt64(run.command_tail, "/SpanCdLvl=", 1);
  return facts;
}

}  // namespace

void DoRunStubWin(RunContext& run) {
  WriteAgentLog("DoRunStubWin() --- Start");
  const RoleFacts facts = OwnRoleFacts(run);
  const std::string class_name = MainWindowClassName(facts.agent_mode, run.own_path);
  const bool x_running_at_start = X_ExeIsRunning(run.own.AgentExeName());
  WriteAgentLog({"X_ExeIsRunning=", BoolToText(x_running_at_start)});
  WriteAgentLog({"ThisIs_Plain_AutoUpdate_Exe=", BoolToText(ThisIs_Plain_AutoUpdate_Exe(facts))});
  WriteAgentLog({"ThisIs_X_AutoUpdate_Exe=", BoolToText(ThisIs_X_AutoUpdate_Exe(facts))});
  // A renewed agent's copy can start while the copy it replaces is still
  // ending: it waits for that one (bounded) before it takes it for a running
  // instance of itself.
  if (ThisIs_X_AutoUpdate_Exe(facts)) {
    const int64_t start = MsClock();
    while (::FindWindowA(class_name.c_str(), nullptr) != nullptr && MsClock() - start < kHandOverWaitMs)
      WaitPumping(0, kHandOverPollMs);
  }
  // One instance per role: a setup file per full path, an agent per name.
  if (::FindWindowA(class_name.c_str(), nullptr) == nullptr) {
    switch (ChooseRole(facts)) {
      case Role::kPlainAgent:
        CreateAndRun_X_Exe(run.own, run.own_path, run.command_tail);
        break;
      case Role::kXAgent:
        RunAgentRole(run, class_name, true);
        WriteAgentLog("DeleteMySelf");
        DeleteMySelf(false);
        break;
      case Role::kDiskSpanStarter:
        if (!RelaunchFromTempCopy(run.own_path, run.command_tail, run.folders))
          run.End(Outcome::Kind::kFailed);
        break;
      case Role::kSetup:
        // The disk-span copy runs in the folder its starter made for it.
        if (IsDiskSpanCopy(facts))
          run.folders.AdoptStartersFolder(SwitchValue(run.command_tail, setup::kSpanTempFolderSwitch, ""));
        // An agent package under another name runs the agent's cycle all
        // the same.
        if (facts.agent_mode)
          RunAgentRole(run, class_name, false);
        else
          RunSetupRole(run, class_name);
        if (IsDiskSpanCopy(facts)) DeleteMySelf(true);
        break;
    }
  }
  if (ThisIs_Plain_AutoUpdate_Exe(facts)) HandleParamOK(run.own_path, run.command_tail, x_running_at_start);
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
    RunContext run(own, own_path, CommandLineTail(command_line, own_path));
    SetAgentLogEnabled(own.AgentMode() && own.AgentLog());
    if (ThisIs_X_AutoUpdate_Exe(OwnRoleFacts(run))) SetAgentLogPrefix(" X ");
    WriteAgentLog("");
    WriteAgentLog("");
    WriteAgentLog({"=== START === ", own_path});
    WriteAgentLog({"CommandLine=", command_line});
    WriteAgentLog({"Agent Version=", FileVersionText("")});
    TraceStep({" ==== ThisIs_AutoUpdateProg=", BoolToText(own.AgentMode())});
    DoRunStubWin(run);
    exit_code = run.exit_code;
  }  // the own package is released before the end trace
  TraceStep({" ==== STUB END ====> ", command_line, "<"});
  Trace("");
  WriteAgentLog({"=== EXIT === ", own_path});
  WriteAgentLog("");
  return static_cast<int>(exit_code);
}
