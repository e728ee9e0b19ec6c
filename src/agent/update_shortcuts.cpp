// Shortcut removal after an update.
#include "agent/update_shortcuts.h"

#include <windows.h>

#include "agent/agent_paths.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "util/files.h"
#include "util/settings.h"

// The ".original" path is left empty when the INFO file name is empty, and Read then keeps the
// shortcut paths it already has.
UpdateShortcuts::UpdateShortcuts(const TGFileInfo& own, std::string program_folder)
    : original_file_(own.InfoFileName().empty() ? "" : OriginalIniFile(program_folder, own.InfoFileName())),
      info_file_(InfoIniFile(program_folder, own.InfoFileName())) {}

void UpdateShortcuts::Read() {
  // With no ".original" file both shortcut paths stay empty, so RemoveAsAsked finds nothing to
  // delete.
  if (original_file_.empty()) return;
  start_up_ = ReadIniString(original_file_, "UnInstall", "StartUpLink", "");
  check_for_update_ = ReadIniString(original_file_, "UnInstall", "CheckforNewUpdateLink", "");
}

void UpdateShortcuts::RemoveAsAsked() const {
  if (info_file_.empty()) return;
  const auto remove = [&](const char* key, const std::string& path) {
    // A shortcut goes only when its key reads exactly "1" (a missing key reads as "0"), a path was
    // recorded and the file exists; DeleteFileA's result is not checked.
    if (ReadIniString(info_file_, "NewSetup", key, "0") == "1" && !path.empty() && FileExists(path))
      ::DeleteFileA(path.c_str());
  };
  remove("RemoveStartUpShortcut", start_up_);
  remove("RemoveCheckForNewUpdateShortcut", check_for_update_);
}

void UpdateShortcuts::AttachTo(RunContext& run) {
  // Both steps capture `this`, which is why the object must outlive the run.
  run.before_engine = [this] { Read(); };
  run.after_completion = [this] { RemoveAsAsked(); };
}
