// What one setup run works with, and what it leaves. The role that runs a
// setup (the setup start, the web setup, the agent's update) makes the
// context and passes it down; nothing of a run lives in statics, so one
// process can run several setups one after the other (the agent does).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class MainWindow;
class TGFileInfo;
class TempFolders;

struct RunContext {
  RunContext(const TGFileInfo& own_package, std::string own_file, std::string tail, TempFolders& temp_folders)
      : own(own_package),
        own_path(std::move(own_file)),
        command_tail(std::move(tail)),
        folders(temp_folders) {}

  // The running program's own package (its texts, flags and lists) and path.
  const TGFileInfo& own;
  std::string own_path;
  // The program's own command line without its name, trimmed.
  std::string command_tail;
  // The run's temporary folders.
  TempFolders& folders;
  // The progress window the run may show; none when nothing is to be shown.
  MainWindow* window = nullptr;

  // Steps that belong to an installation beside the program (the agent's
  // settings), given by the role that knows about them: run right before the
  // engine starts, and after an engine that completed.
  std::function<void()> before_engine;
  std::function<void()> after_completion;

  // Left by the run: the exit code of the engine that ran (0 when none
  // ran), which becomes the process exit code.
  uint32_t exit_code = 0;
};
