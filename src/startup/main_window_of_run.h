// The main window of a role, in the look of the own package, with what
// every role does around it: a destroyed window stops a running download
// and removes the run's temporary folder; after its loop no download goes
// on and WinINet is released.
#pragma once

#include <string>

#include "ui/main_window.h"

struct RunContext;

MainWindowSettings MainWindowOfRun(RunContext& run, const std::string& class_name);

// Runs the window's message loop with the window attached to the run.
void RunMainWindow(RunContext& run, const MainWindowSettings& settings);
