// The shortcuts an update may remove: the installation's start-up and
// check-for-update shortcuts, named in the ".original" file beside the
// running program, go when the update's INFO file says so.
#pragma once

#include <string>

class TGFileInfo;
struct RunContext;

class UpdateShortcuts {
 public:
  // `program_folder` ends with a backslash.
  UpdateShortcuts(const TGFileInfo& own, std::string program_folder);

  // Reads the shortcut paths; done before the engine runs, as the new setup
  // may rewrite the ".original" file.
  void Read();
  // After a completed setup: deletes each shortcut whose removal the INFO
  // file asks for ("RemoveStartUpShortcut", "RemoveCheckForNewUpdateShortcut").
  void RemoveAsAsked() const;
  // Gives the run the two steps above; this object must outlive its use.
  void AttachTo(RunContext& run);

 private:
  std::string original_file_;
  std::string info_file_;
  std::string start_up_;
  std::string check_for_update_;
};
