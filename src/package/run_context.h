// What one start of the program works with, and what its setup runs leave.
// Startup makes the context and passes it to the role; the setup start, the
// web setup and the agent's updates run their setups in it. Nothing of a run
// lives in statics, so one process can run several setups one after the
// other (the agent does).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "package/temp_folder.h"
#include "util/outcome.h"

class MainWindow;
class TGFileInfo;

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

// One start of the program: its own package (read once, for the whole
// run), its path and command line, its temporary folders, the window a run
// may show, and how the run ended. Startup makes it; the role that runs
// passes it down.
struct RunContext {
  RunContext(const TGFileInfo& own_package, std::string own_file, std::string tail)
      : own(own_package), own_path(std::move(own_file)), command_tail(std::move(tail)), folders(own_path) {}
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The running program's own package (its texts, flags and lists) and path.
  const TGFileInfo& own;
  const std::string own_path;
  // The program's own command line without its name, trimmed.
  const std::string command_tail;
  // The run's temporary folders.
  TempFolders folders;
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
