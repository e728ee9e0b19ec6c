// The setup role: the main window whose first tick runs the setup of the own
// package (or the web setup), and nothing of the agent.
#pragma once

#include <string>

struct RunContext;

// The first timer tick of setup mode: runs the setup of the own package (or
// of the part file named by "/SpanDiskFName1="), or the web setup, removes
// the temporary folder and ends the message loop. A run without a
// temporary folder of its own fails before anything is extracted.
void StartSetupMode(RunContext& run);

// Runs the setup role's main window until its run has ended.
void RunSetupRole(RunContext& run, const std::string& class_name);
