// The agent's check cycle, its settings commands and the messages it
// receives. Everything runs on the GUI thread inside timer and window
// messages; message boxes and downloads pump messages, so ticks arrive while
// a tick still runs and are turned away by the busy flag.
#include "agent/agent.h"

#include <algorithm>

#include "agent/check_rules.h"
#include "agent/update_check.h"
#include "util/command_line.h"
#include "util/narrow.h"
#include "util/string_ops.h"

namespace {

// Turns the busy flag off on every way out of a tick.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

}  // namespace

void Agent::ReadStartSwitches(const std::string& command_tail) {
  // The X_ copy gets its starter's overrides this way; decoding them here is
  // what makes them count for this copy's checks.
  const std::string transient = SwitchValue(command_tail, "/TRANSIENTx=", "");
  if (!transient.empty()) context_.overrides.DecodeTransientSettings(transient);
  const int64_t sleep = SwitchInt64(command_tail, "/SleepX=", -1);
  if (sleep >= 0) tick_count_ = -static_cast<int>(std::min<int64_t>(sleep, INT32_MAX));
}

void Agent::EndOfLoop() const { Notify(context_, host_, kEventLoopEnd, 0); }

int Agent::ShotTimeStatus() {
  ShotTimeInputs in;
  in.probing_enabled = probing_enabled_;
  in.forced = forced_;
  in.test_mode = context_.test_mode;
  in.interval = context_.settings.ProbeSecondsInterval();
  in.last = context_.settings.ProbeSecondsLast();
  in.now = host_.NowSeconds();
  forced_ = false;
  return ::ShotTimeStatus(in);
}

void Agent::AgentTimerTick() {
  if (busy_) return;
  BusyScope busy(busy_);
  if (just_refresh_) {
    host_.Trace({"-------------- JustDownloadInfoFile ---------------"});
    just_refresh_ = false;
    JustDownloadInfoFile(context_, host_);
    context_.status = AgentStatus::kIdle;
    return;
  }
  host_.SetBoxFont(context_.Look());
  context_.status = AgentStatus::kIdle;
  if (context_.cycle_mode == CycleMode::kInteractiveRequested) context_.cycle_mode = CycleMode::kInteractive;
  if (context_.Interactive()) tick_count_ = 0;
  // The tick that finds the countdown at 0 ends the loop and still does its
  // own work.
  if (context_.quit_countdown == 0) host_.EndMessageLoop();
  if (context_.quit_countdown >= 0) --context_.quit_countdown;
  ++tick_count_;
  host_.TraceStep({" AutoUpdateTimerCount=", std::to_string(tick_count_)});
  if (tick_count_ >= 1) {
    RefreshTestMode(context_, host_, false);
    int status = ShotTimeStatus();
    host_.TraceStep({" ShotTimeStatus=", std::to_string(status)});
    if (status == kShotOnly) probing_enabled_ = false;
    if (status >= kShotDue && (context_.Interactive() || context_.settings.AskBeforeCheck()) &&
        !ConfirmCheck(context_, host_))
      status = kNoShot;
    if (status >= kShotDue) PerformShot(context_, host_);
    if (context_.Interactive()) context_.cycle_mode = CycleMode::kNormal;
  }
  context_.status = AgentStatus::kIdle;
}

int32_t Agent::RunSettingsCommand(int32_t code, int32_t argument) {
  const AgentSettings& settings = context_.settings;
  switch (code) {
    case kReadVersionOriginal:
      return settings.VersionOriginal();
    case kReadVersionNew:
      return settings.VersionNew();
    case kReadStatus:
      return static_cast<int32_t>(context_.status);
    case kReadProbeSecondsInterval:
      return CutTo32(settings.ProbeSecondsInterval());
    case kReadReAskSecondsInterval:
      return CutTo32(settings.ReAskSecondsInterval());
    case kReadProbeSecondsLast:
      return CutTo32(settings.ProbeSecondsLast());
    case kReadReAskSecondsLast:
      return CutTo32(settings.ReAskSecondsLast());
    case kWriteProbeSecondsInterval:
      settings.SetProbeSecondsInterval(argument);
      return 0;
    case kWriteReAskSecondsInterval:
      settings.SetReAskSecondsInterval(argument);
      return 0;
    // A clock value is never negative, and every clock value since 1968 is
    // above the largest signed 32-bit number: the argument counts unsigned.
    case kWriteProbeSecondsLast:
      settings.SetProbeSecondsLast(static_cast<uint32_t>(argument));
      return 0;
    case kWriteReAskSecondsLast:
      settings.SetReAskSecondsLast(static_cast<uint32_t>(argument));
      return 0;
    case kSetQuitCountdown:
      context_.quit_countdown = argument;
      return 0;
    case kRequestCheck:
      forced_ = true;
      tick_count_ = std::max(tick_count_, 1);
      if (argument == kInteractiveCheck) context_.cycle_mode = CycleMode::kInteractiveRequested;
      return 0;
    case kRefreshInfoFile:
      just_refresh_ = true;
      return 0;
    default:
      if (code >= kSetFirstOverride && code <= kSetLastOverride)
        context_.overrides.Set(static_cast<Override>(code - kSetFirstOverride),
                               static_cast<uint8_t>(static_cast<uint32_t>(argument) & 0xFF));
      return 0;
  }
}

bool Agent::OnPrivateMessage(uint32_t message, uint64_t wparam, int64_t lparam, int64_t& result) {
  switch (message) {
    case kShutDownMessage:
      context_.quit_countdown = static_cast<int32_t>(wparam);
      return false;
    case kLocalMessage:
      context_.listener.window = Narrow<uintptr_t>(wparam);
      context_.listener.message = static_cast<uint32_t>(lparam);
      if (const uintptr_t window = host_.OwnWindow())
        Notify(context_, host_, kEventWindow, static_cast<intptr_t>(window));
      Notify(context_, host_, kEventCommandMessage, kAgentMessage);
      return false;
    case kAgentMessage:
      result = RunSettingsCommand(static_cast<int32_t>(wparam), static_cast<int32_t>(lparam));
      return true;
    default:
      return false;
  }
}
