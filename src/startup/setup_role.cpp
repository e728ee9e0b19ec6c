// The setup role.
#include "startup/setup_role.h"

#include "agent/update_shortcuts.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "package/run_pauses.h"
#include "package/setup_run.h"
#include "package/web_setup.h"
#include "startup/main_window_of_run.h"
#include "util/command_line.h"
#include "util/files.h"

void StartSetupMode(RunContext& run) {
  if (run.window) run.window->KillTimer();
  const TGFileInfo& own = run.own;
  const std::string agent_copy_name = own.CreateAgent() ? own.AgentExeName() : "";
  const std::string& temp_folder = run.folders.TempFolder();
  if (temp_folder.empty()) {
    const Outcome failed = NoTempFolder();
    ShowFailure(own, failed);
    run.End(failed.kind());
  } else if (own.WebSetup()) {
    PrepareWebSetup(run, temp_folder);
  } else {
    const std::string& tail = run.command_tail;
    const std::string package_path = SwitchValue(tail, "/SpanDiskFName1=", run.own_path);
    const bool hidden = HasSwitch(tail, "/hide") || own.HiddenSetup();
    RunSetup(run, temp_folder, package_path, agent_copy_name, tail, !hidden);
  }
  run.folders.DeleteTempFolder();
  ::PostQuitMessage(0);
}

void RunSetupRole(RunContext& run, const std::string& class_name) {
  // A setup beside an installation's settings removes its shortcuts as the
  // INFO file there asks, as an update's setup does.
  UpdateShortcuts shortcuts(run.own, ProgramDir(true));
  shortcuts.AttachTo(run);
  MainWindowSettings settings = MainWindowOfRun(run, class_name);
  settings.on_timer = [&run] { StartSetupMode(run); };
  // A publisher who chose no pauses gets a setup that starts at once.
  settings.first_tick_at_once = run.own.RunPacing() == setup::Pacing::kNone;
  RunMainWindow(run, settings);
}
