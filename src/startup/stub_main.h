// The stub's entry: reads its own package, chooses the role of this start,
// makes sure the role runs only once, runs it, and ends with the setup
// engine's exit code.
#pragma once

struct RunContext;

// The whole run; returns the process exit code.
int StubMain();
// Role choice, the single-instance test and the role itself; the run's exit
// code is left in `run`.
void DoRunStubWin(RunContext& run);
