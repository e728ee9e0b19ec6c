// The agent's check cycle, its settings commands and the messages it
// receives. Everything runs on the GUI thread inside timer and window
// messages; message boxes and downloads pump messages, so ticks arrive while
// a tick still runs and are turned away by the busy flag.
#include "agent/agent.h"

#include <algorithm>
#include <cstdint>

#include "agent/agent_download.h"
#include "agent/check_rules.h"
#include "agent/perform_inform.h"
#include "agent/perform_update.h"
#include "net/inet_http.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "util/agent_log.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/settings.h"
#include "util/string_ops.h"
#include "util/system_info.h"
#include "util/trace.h"

namespace {

constexpr char kTestModeKey[] = "HKEY_CURRENT_USER\\Software\\Veldrana\\Dunvex\\AutoUpdate";
constexpr uint32_t kTestModeRefreshMs = 30000;

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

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

Agent::Agent(const TGFileInfo& own, std::string own_path, RunContext& run)
    : own_(own),
      own_path_(std::move(own_path)),
      run_(run),
      settings_(AgentFilesOf(own, own_path_), overrides_) {}

MainWindow* Agent::Window() const { return run_.window; }

void Agent::ReadStartSwitches(const std::string& command_tail) {
  // The X_ copy gets its starter's overrides this way; decoding them here is
  // what makes them count for this copy's checks.
  const std::string transient = SwitchValue(command_tail, "/TRANSIENTx=", "");
  if (!transient.empty()) overrides_.DecodeTransientSettings(transient);
  const int64_t sleep = SwitchInt64(command_tail, "/SleepX=", -1);
  if (sleep >= 0) tick_count_ = -static_cast<int>(std::min<int64_t>(sleep, INT32_MAX));
}

void Agent::EndOfLoop() const { listener_.PostHostMessage(kEventLoopEnd, 0); }

bool Agent::RefreshTestMode(bool force) {
  const auto now = static_cast<uint32_t>(::GetTickCount());
  if (force || now > test_refresh_tick_ + kTestModeRefreshMs) {
    test_mode_ = ReadRegString(kTestModeKey, "TestMode", "0", kUse64BitRegistryView) == "1" &&
                 ReadRegString(kTestModeKey, "TestModeDate", "", kUse64BitRegistryView) ==
                     DateText(NowDateTimeParts());
    test_url_ = ReadRegString(kTestModeKey, "TestModeURL", "", kUse64BitRegistryView);
  }
  test_refresh_tick_ = now;
  return test_mode_;
}

int Agent::ShotTimeStatus() {
  ShotTimeInputs in;
  in.probing_enabled = probing_enabled_;
  in.forced = forced_;
  in.test_mode = test_mode_;
  in.interval = settings_.ProbeSecondsInterval();
  in.last = settings_.ProbeSecondsLast();
  in.now = NowSeconds();
  forced_ = false;
  return ::ShotTimeStatus(in);
}

void Agent::AgentTimerTick() {
  if (busy_) return;
  BusyScope busy(busy_);
  if (just_refresh_) {
    Trace("-------------- JustDownloadInfoFile ---------------");
    just_refresh_ = false;
    JustDownloadInfoFile();
    status_ = AgentStatus::kIdle;
    return;
  }
  SetMsgBoxFont(settings_.FontName(), settings_.FontSize(), settings_.CharSet());
  status_ = AgentStatus::kIdle;
  if (cycle_mode_ == CycleMode::kInteractiveRequested) cycle_mode_ = CycleMode::kInteractive;
  if (cycle_mode_ == CycleMode::kInteractive) tick_count_ = 0;
  // The tick that finds the countdown at 0 ends the loop and still does its
  // own work.
  if (quit_countdown_ == 0) ::PostQuitMessage(0);
  if (quit_countdown_ >= 0) --quit_countdown_;
  ++tick_count_;
  TraceStep({" AutoUpdateTimerCount=", std::to_string(tick_count_)});
  if (tick_count_ >= 1) {
    RefreshTestMode(false);
    int status = ShotTimeStatus();
    TraceStep({" ShotTimeStatus=", std::to_string(status)});
    if (status == 2) probing_enabled_ = false;
    if (status >= 1 && (cycle_mode_ == CycleMode::kInteractive || settings_.AskBeforeCheck()))
      ConfirmCheck(status);
    if (status >= 1) PerformShot();
    if (cycle_mode_ == CycleMode::kInteractive) cycle_mode_ = CycleMode::kNormal;
  }
  status_ = AgentStatus::kIdle;
}

void Agent::ConfirmCheck(int& status) {
  RefreshTestMode(true);
  const std::string source = test_mode_ ? test_url_ : own_.UpdateURL();
  const std::string text =
      CheckPromptText(settings_.GetAutoUpdateText("s22", ""), settings_.GetAutoUpdateText("s23", ""),
                      settings_.GetAutoUpdateText("s24", ""), source, test_mode_, settings_.ProgramName());
  if (!MsgConfirm(1, text, settings_.ConfirmTitle(), settings_.BtnText(), settings_.CharSet())) status = 0;
}

void Agent::PerformShot() {
  TraceStep({" Fire  ", ReadableTime(NowSeconds())});
  RefreshTestMode(true);
  bool performed = false;
  status_ = AgentStatus::kInfo;
  Notify(kEventInfoDownload, 1);
  const AgentDownload info =
      DownloadFileAU(*this, own_.UpdateURL(), own_.InfoFileName(), DownloadKind::kInfo);
  Notify(kEventInfoDownload, 2);
  settings_.SetProbeSecondsLast(NowSeconds());
  int code = 0;
  std::string reason;
  if (GetOkToPerformAU(info.ok, code, reason)) {
    TraceStep({" ==== PerformShot-1 ===="});
    performed = true;
    settings_.SetReAskSecondsLast(NowSeconds());
    settings_.SetStamp(settings_.InfoStamp());
    if (settings_.InformMode()) {
      PerformAutoInform(*this);
    } else if (PerformAutoUpdate(*this)) {
      ReStartAutoUpdateExe(*this);
    }
    TraceStep({" ==== PerformShot-2 ===="});
  }
  if (cycle_mode_ != CycleMode::kInteractive) return;
  WaitPumping(0, 1000);
  if (MainWindow* window = Window()) window->Show(false);
  if (performed) return;
  TellWhyNothingHappened(info.error, code, reason);
}

void Agent::TellWhyNothingHappened(const std::string& info_error, int code, const std::string& reason) {
  TraceStep(
      {" TestMode=", TrueFalse(test_mode_), " InternetConnected=", TrueFalse(InternetConnectedQuiet())});
  const Outcome connected = test_mode_ ? Outcome::Done() : InternetConnected();
  if (!connected.done()) {
    std::string text = settings_.GetAutoUpdateText("s2", "");
    if (!connected.text().empty()) text += "<P><P>" + connected.text();
    MsgError(0, text, settings_.ErrorTitle(), settings_.BtnText(), settings_.CharSet());
  } else if (!test_mode_ && !info_error.empty()) {
    MsgError(0, info_error, settings_.ErrorTitle(), settings_.BtnText(), settings_.CharSet());
  } else {
    std::string text = settings_.GetAutoUpdateText("s21", "");
    if (DeveloperMode()) text += "<P><P>(" + std::to_string(code) + " - " + reason + ")   ";
    MsgAttention(1, text, settings_.AttentionTitle(), settings_.BtnText(), settings_.CharSet());
  }
}

bool Agent::GetOkToPerformAU(bool info_downloaded, int& code, std::string& reason) {
  CheckInputs in;
  in.info_downloaded = info_downloaded;
  in.version_original = settings_.VersionOriginal();
  in.original_stamp = settings_.Stamp();
  in.info_stamp = settings_.InfoStamp();
  in.interactive = cycle_mode_ == CycleMode::kInteractive;
  in.version_new = settings_.VersionNew();
  in.re_ask_due = [this] {
    return ReAskDue(NowSeconds(), settings_.ReAskSecondsLast(), settings_.ReAskSecondsInterval());
  };
  in.valid_version_match = [this] {
    return ValidVersionMatch(settings_.ValidVersions(), settings_.VersionOriginal());
  };
  in.size_match = [this] { return SizeMatchNow(); };
  code = CheckCodeOf(in);
  reason = CheckReasonText(code);
  TraceStep({" GetOkToPerformAU=", std::to_string(code)});
  WriteAgentLog({"GetOkToPerformAU = ", std::to_string(code), " - ", reason});
  return code == kCheckOk;
}

bool Agent::SizeMatchNow() {
  const bool inform = settings_.InformMode();
  const int32_t expected = inform ? settings_.SizeOfInformFile() : settings_.SizeOfUpdateFile();
  const std::string name = FileNamePart(inform ? settings_.NameOfInformFile() : settings_.NameOfUpdateFile());
  const std::string base = test_mode_ ? test_url_ : settings_.DownloadURL_UPDATE();
  int32_t actual = -1;
  std::string formed = Concat({base, "\\", name});
  if (!name.empty() && FileExists(formed)) {
    actual = static_cast<int32_t>(static_cast<uint32_t>(FileSizeByName(formed) & 0xFFFFFFFFu));
  } else if (!test_mode_ && InternetConnectedQuiet()) {
    formed = Concat({base, "/", name});
    actual = HTTP_GetFileSize(formed);
  }
  const bool match = SizeMatch(actual, expected);
  if (!match) {
    WriteAgentLog({"  InfoSize=", std::to_string(expected)});
    WriteAgentLog({"  HttpSize=", std::to_string(actual)});
    WriteAgentLog({"  URL=", formed});
  }
  return match;
}

void Agent::JustDownloadInfoFile() {
  Notify(kEventInfoDownload, 1);
  DownloadFileAU(*this, own_.UpdateURL(), own_.InfoFileName(), DownloadKind::kInfo);
  Notify(kEventInfoDownload, 2);
}

int32_t Agent::RunSettingsCommand(int32_t code, int32_t argument) {
  const auto low32 = [](int64_t value) { return CutTo32(value); };
  switch (code) {
    case 4:
      return settings_.VersionOriginal();
    case 5:
      return settings_.VersionNew();
    case 7:
      return static_cast<int32_t>(status_);
    case 8:
      return low32(settings_.ProbeSecondsInterval());
    case 9:
      return low32(settings_.ReAskSecondsInterval());
    case 10:
      return low32(settings_.ProbeSecondsLast());
    case 11:
      return low32(settings_.ReAskSecondsLast());
    case 12:
      settings_.SetProbeSecondsInterval(argument);
      return 0;
    case 13:
      settings_.SetReAskSecondsInterval(argument);
      return 0;
    // A clock value is never negative, and every clock value since 1968 is
    // above the largest signed 32-bit number: the argument counts unsigned.
    case 14:
      settings_.SetProbeSecondsLast(static_cast<uint32_t>(argument));
      return 0;
    case 15:
      settings_.SetReAskSecondsLast(static_cast<uint32_t>(argument));
      return 0;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      overrides_.Set(static_cast<Override>(code - 20),
                     static_cast<uint8_t>(static_cast<uint32_t>(argument) & 0xFF));
      return 0;
    case 30:
      quit_countdown_ = argument;
      return 0;
    case 31:
      forced_ = true;
      if (tick_count_ < 1) tick_count_ = 1;
      if (argument == 2) cycle_mode_ = CycleMode::kInteractiveRequested;
      return 0;
    case 32:
      just_refresh_ = true;
      return 0;
    default:
      return 0;
  }
}

bool Agent::OnPrivateMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case kShutDownMessage:
      quit_countdown_ = static_cast<int32_t>(wparam);
      return false;
    case kLocalMessage:
      listener_.Register(reinterpret_cast<HWND>(wparam), static_cast<UINT>(lparam));
      if (MainWindow* window = Window())
        listener_.PostHostMessage(kEventWindow, reinterpret_cast<LPARAM>(window->Handle()));
      listener_.PostHostMessage(kEventCommandMessage, kAgentMessage);
      return false;
    case kAgentMessage:
      result = RunSettingsCommand(static_cast<int32_t>(wparam), static_cast<int32_t>(lparam));
      return true;
    default:
      return false;
  }
}
