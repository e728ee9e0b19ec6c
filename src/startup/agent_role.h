// The X_ agent's role: its settings, its run state, the host of its steps
// and the cycle, built only when this start is the agent, and the main
// window whose timer drives the cycle.
#pragma once

#include <string>

struct RunContext;

// Runs the agent's main window until the agent ends. `x_agent`: the X_ copy,
// which reads the test mode before its window. (An agent package started
// under another name runs the cycle too, without that reading.)
void RunAgentRole(RunContext& run, const std::string& class_name, bool x_agent);
