// The X_ agent's role.
#include "startup/agent_role.h"

#include "agent/agent.h"
#include "agent/agent_win32_host.h"
#include "agent/update_check.h"
#include "agent/update_shortcuts.h"
#include "package/run_context.h"
#include "startup/main_window_of_run.h"
#include "util/agent_log.h"
#include "util/files.h"
#include "util/narrow.h"

void RunAgentRole(RunContext& run, const std::string& class_name, bool x_agent) {
  const IniSettingsStore store;
  AgentContext context(run.own, run.own_path, store);
  AgentWin32Host host(run);
  Agent agent(context, host);
  // The start switches are read before the X_ copy's test-mode check.
  agent.ReadStartSwitches(run.command_tail);
  if (x_agent) {
    WriteAgentLog("CheckTestMode");
    RefreshTestMode(context, host, true);
    WriteAgentLog("WinMain");
  }
  // An update replaces the installation's shortcuts as its INFO file asks.
  UpdateShortcuts shortcuts(run.own, ProgramDir(true));
  // The shortcuts object lives until this function returns, past the window's whole run.
  shortcuts.AttachTo(run);

  MainWindowSettings settings = MainWindowOfRun(run, class_name);
  // Both handlers capture agent by reference, which holds because RunMainWindow returns before
  // agent goes out of scope.
  settings.on_timer = [&agent] { agent.AgentTimerTick(); };
  settings.on_private_message = [&agent](UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    int64_t reply = 0;
    const bool handled = agent.OnPrivateMessage(message, wparam, lparam, reply);
    // The agent's 64-bit reply is narrowed to the window procedure's LRESULT.
    result = Narrow<LRESULT>(reply);
    return handled;
  };
  RunMainWindow(run, settings);
  // Runs only once the main window's loop has returned.
  agent.EndOfLoop();
}
