// The agent's protocol with other processes, in one place: the private
// window messages between agent processes, the listener's events, the
// settings commands another process sends and the agent's status. The
// numbers are what installed applications send and receive; they never
// change.
#pragma once

#include <cstdint>

// The private messages. A plain agent forwards its switches to the running
// X_ copy with them; an application may send them too.
inline constexpr uint32_t kShutDownMessage = 1123;  // wm_ShutDown: wParam = the quit countdown
inline constexpr uint32_t kLocalMessage = 1124;     // wm_LocalMsg: wParam = window, lParam = message
inline constexpr uint32_t kAgentMessage = 1125;     // wm_AgentMsg: wParam = command, lParam = argument

// Events the agent posts to a registered listener (wParam); lParam is
// kEventStart or kEventEnd for the three steps, the value for the others.
enum HostEvent : uint32_t {
  kEventInfoDownload = 40,
  kEventFileDownload = 41,
  kEventSetupRun = 42,
  kEventLoopEnd = 43,        // the agent's message loop ended
  kEventWindow = 50,         // lParam: the agent's window
  kEventCommandMessage = 51  // lParam: the message that carries settings commands
};
inline constexpr intptr_t kEventStart = 1;
inline constexpr intptr_t kEventEnd = 2;

// The settings commands (wm_AgentMsg's wParam); the reply is the value read,
// 0 for the others. Any other code does nothing and replies 0.
enum SettingsCommand : int32_t {
  kReadVersionOriginal = 4,
  kReadVersionNew = 5,
  kReadStatus = 7,
  kReadProbeSecondsInterval = 8,
  kReadReAskSecondsInterval = 9,
  kReadProbeSecondsLast = 10,
  kReadReAskSecondsLast = 11,
  kWriteProbeSecondsInterval = 12,
  kWriteReAskSecondsInterval = 13,
  kWriteProbeSecondsLast = 14,
  kWriteReAskSecondsLast = 15,
  kSetFirstOverride = 20,  // 20 to 25 set the overrides 0 to 5
  kSetLastOverride = 25,
  kSetQuitCountdown = 30,
  kRequestCheck = 31,     // argument kInteractiveCheck: the user asked
  kRefreshInfoFile = 32,  // fetch only the INFO file
};
inline constexpr int32_t kInteractiveCheck = 2;

// What the agent is busy with (kReadStatus).
enum class AgentStatus : int32_t { kIdle = 0, kInfo = 1, kFile = 2, kSetup = 3 };

// The cycle mode: an interactive check is asked for (kRequestCheck with
// kInteractiveCheck), then runs in the next tick.
enum class CycleMode { kNormal = 0, kInteractive = 1, kInteractiveRequested = 2 };
