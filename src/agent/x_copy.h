// The plain agent never runs the update cycle itself: it copies itself to
// "X_" + its name beside itself and starts that copy, so that a new setup can
// replace the plain agent while the copy runs.
#pragma once

#include <cstdint>
#include <string>

class TGFileInfo;

// A renewed agent's copy may start while the copy it replaces is still
// ending (after an update): the new one waits for the old one's end, looking
// every kHandOverPollMs, but never longer than kHandOverWaitMs, so that a
// copy that hangs cannot keep the agent from running.
inline constexpr int64_t kHandOverWaitMs = 30000;
inline constexpr uint32_t kHandOverPollMs = 200;

// A running "X_" agent of that agent file name has its window.
bool X_ExeIsRunning(const std::string& agent_exe_name);

// Copies the running plain agent to its X path and starts the copy hidden,
// unless a copy runs already (and "/_ZZ=" is not "99") or this is not the
// plain agent. Started with switches, it waits (bounded) until the copy can
// receive them.
void CreateAndRun_X_Exe(const TGFileInfo& own, const std::string& own_path, const std::string& command_tail);
