// The names and command lines of the agent's "X_" copy. Pure: the caller
// passes the paths and switch values.
#pragma once

#include <string>
#include <string_view>

// Every agent window class begins with this; the rest is the executable's
// file name without its last extension.
inline constexpr char kAgentClassPrefix[] = ".AutoUpdate.";

// The class of a running "X_" agent for the given agent file name.
std::string XAgentWindowClassName(std::string_view agent_exe_name);

// The agent's copy beside itself: folder + "X_" + own file name.
std::string XCopyPath(std::string_view own_path);
// The X path, then " /TRANSIENTx=" + transient when given, then
// " /SleepX=" + delay when given.
std::string XCopyCommandLine(std::string_view x_path, std::string_view transient, std::string_view delay);
