// Forwarding the plain agent's switches to its running copy.
#include "agent/control_messages.h"

#include "agent/agent_protocol.h"
#include "agent/check_rules.h"
#include "agent/process_analyser.h"
#include "agent/x_copy_text.h"
#include "util/agent_log.h"
#include "util/command_line.h"
#include "util/files.h"

namespace {

void Post(const std::string& x_path, UINT message, WPARAM wparam, LPARAM lparam) {
  // A copy that is not found gets nothing; the step still counts as done.
  PostToProcessWindow(x_path, true, message, wparam, lparam);
}

}  // namespace

bool HandleParamOK(const std::string& own_path, const std::string& command_tail, bool x_running_at_start) {
  WriteAgentLog("HandleParamOK() --- Start");
  bool result = false;
  const std::string x_path = XCopyPath(own_path);
  const bool x_exists = FileExists(x_path);
  const int64_t stop = SwitchInt64(command_tail, "/STOP=", -1);
  if (stop >= 0 && x_exists) {
    WriteAgentLog({"PostProcessMessage(wm_ShutDown) to: ", x_path});
    Post(x_path, kShutDownMessage, static_cast<WPARAM>(stop), 0);
    result = true;
  }
  const std::string wm_msg = SwitchValue(command_tail, "/WM_MSG=", "");
  if (!wm_msg.empty() && x_exists) {
    const HostRegistration host = ParseWmMsg(wm_msg);
    WriteAgentLog({"PostProcessMessage(wm_LocalMsg) to: ", x_path, " - :", wm_msg, ":"});
    Post(x_path, kLocalMessage, static_cast<WPARAM>(host.window), static_cast<LPARAM>(host.message));
    result = true;
  }
  const int64_t test = SwitchInt64(command_tail, "/TEST=", -1);
  if (test >= 0 && x_exists) {
    WriteAgentLog({"PostProcessMessage(wm_AgentMsg) to: ", x_path, " - AU_PerformUpdateCycle (",
                   std::to_string(test), ")"});
    Post(x_path, kAgentMessage, 31, static_cast<LPARAM>(test));
    // A copy started for this one check quits two ticks after it.
    if (!x_running_at_start && test > 0) Post(x_path, kShutDownMessage, 2, 0);
    result = true;
  }
  // "/TRANSIENTx=" is the X_ copy's own switch: the copy decodes it at its
  // start, where the overrides are used.
  WriteAgentLog("HandleParamOK() --- End");
  return result;
}
