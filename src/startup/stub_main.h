// The stub's entry: reads its own package, chooses the role of this start,
// makes sure the role runs only once, runs it, and ends with the setup
// engine's exit code.
#pragma once

#include <cstdint>
#include <string>

class TGFileInfo;

// One start of the program: its own package (read once, for the whole
// run), its path and command line, and the exit code the run leaves.
struct StubRun {
  const TGFileInfo& own;
  std::string own_path;
  std::string command_tail;
  uint32_t exit_code = 0;
};

// The whole run; returns the process exit code.
int StubMain();
// Role choice, the single-instance test and the role itself.
void DoRunStubWin(StubRun& stub);
