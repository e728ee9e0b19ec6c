// What one setup run works with, and what it leaves. The role that runs a
// setup (the setup start, the web setup, the agent's update) makes the
// context and passes it down; nothing of a run lives in statics, so one
// process can run several setups one after the other (the agent does).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "util/outcome.h"

class MainWindow;
class TGFileInfo;
class TempFolders;

// The process exit codes of a run that started no engine; a run whose engine
// ran hands on the engine's own code. Deployment scripts read them (the
// README lists them).
inline constexpr uint32_t kDeclinedExitCode = 1;  // the user said No or Cancel
inline constexpr uint32_t kFailedExitCode = 2;    // damaged package, failed write, download ...

// The exit code of a run that ended as `kind`: done means its engine ran.
constexpr uint32_t SetupExitCode(Outcome::Kind kind, uint32_t engine_exit_code) {
  switch (kind) {
    case Outcome::Kind::kDone:
      return engine_exit_code;
    case Outcome::Kind::kDeclined:
      return kDeclinedExitCode;
    case Outcome::Kind::kFailed:
      return kFailedExitCode;
  }
  return kFailedExitCode;
}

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

  // Left by the run: how it ended (done: the engine ran), and the exit code
  // the process hands on, SetupExitCode of that. Every way a run ends goes
  // through End, so the two always agree.
  Outcome::Kind outcome = Outcome::Kind::kDone;
  uint32_t exit_code = 0;
  void End(Outcome::Kind kind, uint32_t engine_exit_code = 0) {
    outcome = kind;
    exit_code = SetupExitCode(kind, engine_exit_code);
  }
};
