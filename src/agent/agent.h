// The auto-update agent of one X_ copy: its state, its timer tick (the check
// cycle), the settings commands and the private messages it receives. The
// X_ role owns one Agent for the life of its main window; every part of the
// agent's work (downloads, the update, the notice) gets it passed in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "agent/agent_settings.h"
#include "agent/host_listener.h"
#include "agent/settings_rules.h"

class MainWindow;
class TGFileInfo;
struct RunContext;

// What the agent is busy with (settings command 7).
enum class AgentStatus { kIdle = 0, kInfo = 1, kFile = 2, kSetup = 3 };

// The cycle mode: an interactive check is asked for (command 31 with 2),
// then runs in the next tick.
enum class CycleMode { kNormal = 0, kInteractive = 1, kInteractiveRequested = 2 };

// Listener events, each with lParam 1 at the start and 2 at the end.
enum HostEvent : WPARAM {
  kEventInfoDownload = 40,
  kEventFileDownload = 41,
  kEventSetupRun = 42,
  kEventLoopEnd = 43,
  kEventWindow = 50,
  kEventCommandMessage = 51,
};

// The private messages between agent processes.
inline constexpr UINT kShutDownMessage = 1123;  // wm_ShutDown
inline constexpr UINT kLocalMessage = 1124;     // wm_LocalMsg
inline constexpr UINT kAgentMessage = 1125;     // wm_AgentMsg

class Agent {
 public:
  // `run` carries the window and the folders of the agent's setup runs.
  Agent(const TGFileInfo& own, std::string own_path, RunContext& run);
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Set-up from the agent's own command line: "/TRANSIENTx=" (the overrides
  // its starter passed on) and "/SleepX=" (a delay before the first check).
  void ReadStartSwitches(const std::string& command_tail);

  // "AgentTimerTick": every timer message of the agent's main window.
  void AgentTimerTick();
  // The receivers of 1123, 1124 and 1125; true when the message is handled
  // with `result` and needs no default handling.
  bool OnPrivateMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  // After the message loop: the listener hears that the agent ends.
  void EndOfLoop() const;

  // The settings commands that another process sends (message 1125).
  int32_t RunSettingsCommand(int32_t code, int32_t argument);
  // Reads the test mode from the registry when forced or after 30 s.
  bool RefreshTestMode(bool force);

  // For the parts of the agent's work.
  const TGFileInfo& Own() const { return own_; }
  const std::string& OwnPath() const { return own_path_; }
  const AgentSettings& Settings() const { return settings_; }
  Overrides& RunOverrides() { return overrides_; }
  RunContext& Run() { return run_; }
  MainWindow* Window() const;
  bool TestMode() const { return test_mode_; }
  const std::string& TestUrl() const { return test_url_; }
  bool Interactive() const { return cycle_mode_ == CycleMode::kInteractive; }
  int QuitCountdown() const { return quit_countdown_; }
  void SetStatus(AgentStatus status) { status_ = status; }
  void Notify(HostEvent event, LPARAM value) const { listener_.PostHostMessage(event, value); }

  // The check cycle's steps, for tests and for the tick.
  int ShotTimeStatus();
  void PerformShot();
  void JustDownloadInfoFile();
  // "GetOkToPerformAU": true exactly when the check code is 6.
  bool GetOkToPerformAU(bool info_downloaded, int& code, std::string& reason);

 private:
  void ConfirmCheck(int& status);
  bool SizeMatchNow();
  void TellWhyNothingHappened(const std::string& info_error, int code, const std::string& reason);

  const TGFileInfo& own_;
  std::string own_path_;
  RunContext& run_;
  Overrides overrides_;
  AgentSettings settings_;
  HostListener listener_;

  bool busy_ = false;
  bool just_refresh_ = false;
  CycleMode cycle_mode_ = CycleMode::kNormal;
  int tick_count_ = -3;
  int quit_countdown_ = -1;
  bool probing_enabled_ = true;
  bool forced_ = false;
  bool test_mode_ = false;
  std::string test_url_;
  uint32_t test_refresh_tick_ = 0;
  AgentStatus status_ = AgentStatus::kIdle;
};
