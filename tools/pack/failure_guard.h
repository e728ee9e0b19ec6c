// The last line of defence of every command: a failure nobody foresaw (a
// std::filesystem call that throws, memory running out) still ends the
// program with a message and one of the documented exit codes, never with
// an abort. What a command writes goes through temporary files, so such an
// end leaves no output half-written.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "pack_error.h"

namespace pack {

class FailureGuard {
 public:
  // A path the command writes (a file, a folder, the first part of a
  // setup): a file system failure at or below it is a write error.
  void AddOutput(const std::filesystem::path& path) { outputs_.push_back(path); }

  // Runs the command; an exception becomes "dunvex-pack: ..." on `err` and
  // the write code (a file system failure at an output) or the input code
  // (anything else).
  ExitCode Run(const std::function<ExitCode()>& command, std::ostream& err) const;

 private:
  bool IsOutput(const std::filesystem::path& path) const;

  std::vector<std::filesystem::path> outputs_;
};

}  // namespace pack
