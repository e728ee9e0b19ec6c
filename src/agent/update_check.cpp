// The update check: the INFO file, the decision and what follows it.
#include "agent/update_check.h"

#include "agent/agent_context.h"
#include "agent/agent_download.h"
#include "agent/agent_paths.h"
#include "agent/channel_rules.h"
#include "agent/check_rules.h"
#include "agent/perform_inform.h"
#include "agent/perform_update.h"
#include "net/download_rules.h"
#include "package/file_info.h"
#include "ui/message_box_rules.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace {

// The test mode is read from the registry at most this often, unless a
// check forces a reading.
constexpr uint32_t kTestModeRefreshMs = 30000;
// After an interactive check, a moment before the window goes.
constexpr uint32_t kAfterInteractiveCheckMs = 1000;
// A channel's INFO file is kept while the stable one is fetched; an INFO
// file is a short settings file, and its download takes no more.
constexpr uint64_t kMaxInfoFileBytes = 1 << 20;

// The size of the file the INFO file names, from the folder it lies in or
// the server; -1 when it cannot be had. The server is asked without the
// file; one that tells the size only with the file sends it once, and it is
// kept where the download takes it from.
int32_t RemoteSize(AgentContext& context, AgentHost& host, std::string& formed) {
  const AgentSettings& settings = context.settings;
  const bool inform = settings.InformMode();
  const std::string name = FileNamePart(inform ? settings.NameOfInformFile() : settings.NameOfUpdateFile());
  const std::string base = context.Source(settings.DownloadURL_UPDATE());
  formed = Concat({base, "\\", name});
  if (!name.empty() && host.FileExists(formed))
    return static_cast<int32_t>(static_cast<uint32_t>(host.FileSize(formed) & 0xFFFFFFFFu));
  if (context.test_mode || !host.InternetConnectedQuiet()) return -1;
  formed = Concat({base, "/", name});
  const std::string keep_as =
      IsPlainFileName(name) ? ProgramFolderFile(settings.Files().program_folder, name) : std::string();
  return static_cast<int32_t>(host.RemoteFileSize(formed, keep_as));
}

bool SizeMatchNow(AgentContext& context, AgentHost& host) {
  const AgentSettings& settings = context.settings;
  const int32_t expected = settings.InformMode() ? settings.SizeOfInformFile() : settings.SizeOfUpdateFile();
  std::string formed;
  const int32_t actual = RemoteSize(context, host, formed);
  const bool match = SizeMatch(actual, expected);
  if (!match) {
    host.Log({"  InfoSize=", std::to_string(expected)});
    host.Log({"  HttpSize=", std::to_string(actual)});
    host.Log({"  URL=", formed});
  }
  return match;
}

// An interactive check that neither updated nor informed tells the user why.
void TellWhyNothingHappened(AgentContext& context, AgentHost& host, const Outcome& info,
                            const Outcome& decision) {
  const AgentSettings& settings = context.settings;
  const BoxLook look = context.Look();
  host.TraceStep({" TestMode=", BoolToText(context.test_mode),
                  " InternetConnected=", BoolToText(host.InternetConnectedQuiet())});
  const Outcome connected = context.test_mode ? Outcome::Done() : host.InternetConnected();
  // A download the user aborted has its own words.
  const std::string info_error = info.declined() ? std::string(kAbortedText) : info.text();
  if (!connected.done()) {
    std::string text = settings.GetAutoUpdateText("s2", "");
    if (!connected.text().empty()) text += Concat({"<P><P>", connected.text()});
    host.Box(BoxKind::kError, kBoxWithHeading, text, look);
  } else if (!context.test_mode && !info_error.empty()) {
    host.Box(BoxKind::kError, kBoxWithHeading, info_error, look);
  } else {
    std::string text = settings.GetAutoUpdateText("s21", "");
    if (host.DeveloperMode()) text += Concat({"<P><P>(", decision.text(), ")   "});
    host.Box(BoxKind::kAttention, kBoxPlain, text, look);
  }
}

// What a try of the release leaves: its stamp counts as acted on unless the
// try failed, and a failed try is tried again later.
void RecordReleaseTry(AgentContext& context, AgentHost& host, const ReleaseTry& taken) {
  const AgentSettings& settings = context.settings;
  const int32_t stamp = settings.InfoStamp();
  const ReleaseEnd end = taken.End();
  const AfterTry after =
      AfterReleaseTry(end, stamp, settings.Retry(), host.NowSeconds(), settings.ProbeSecondsInterval());
  if (after.record_stamp) settings.SetStamp(stamp);
  if (after.retry != settings.Retry()) settings.SetRetry(after.retry);
  host.Log({ReleaseEndLogLine(end, stamp, taken.outcome.text(), after.retry)});
}

// The installation's place in every rollout: drawn at the first check that
// meets a rollout and kept in the ".original" file.
uint32_t InstallationNumber(AgentContext& context, AgentHost& host) {
  const AgentSettings& settings = context.settings;
  if (const std::optional<uint32_t> kept = settings.RolloutNumber()) return *kept;
  const uint32_t drawn = host.RandomNumber();
  settings.SetRolloutNumber(drawn);
  return drawn;
}

RolloutVerdict RolloutNow(AgentContext& context, AgentHost& host) {
  const Rollout rollout = context.settings.ReleaseRollout();
  const bool interactive = context.Interactive();
  const uint32_t number = RolloutNeedsNumber(rollout, interactive) ? InstallationNumber(context, host) : 0;
  return DecideRollout(rollout, host.UnixTime(), interactive, number);
}

// The INFO file of the installation's channel, falling back to the stable
// one; a stable release newer than the channel's is taken too. The chosen
// file is the local copy the settings read.
AgentDownload DownloadChannelInfo(AgentContext& context, AgentHost& host) {
  const AgentSettings& settings = context.settings;
  const std::string& source = context.own.UpdateURL();
  const std::string& name = context.own.InfoFileName();
  const std::string channel = FollowedChannel(settings.Channel(), context.own.Option(kChannelOption));
  AgentDownload own;
  std::string own_content;
  int32_t own_version = 0;
  if (channel != kStableChannel) {
    own = DownloadFileAU(context, host, source, ChannelFileName(name, channel), DownloadKind::kInfo);
    // What arrived was checked as it arrived (a signed release's signature
    // among it) and is kept as it was written.
    if (own.outcome.done()) own_content = host.ReadFile(settings.Files().info, kMaxInfoFileBytes);
    own_version = settings.VersionNew();
  }
  AgentDownload stable = DownloadFileAU(context, host, source, name, DownloadKind::kInfo);
  if (PickChannelRelease(own.outcome.done(), own_version, stable.outcome.done(), settings.VersionNew()) ==
      ChannelRelease::kStable)
    return stable;
  host.WriteFile(settings.Files().info, own_content);
  return own;
}

}  // namespace

bool RefreshTestMode(AgentContext& context, AgentHost& host, bool force) {
  const uint32_t now = host.TickCount();
  if (force || now > context.test_refresh_tick + kTestModeRefreshMs) {
    const TestModeValues values = host.ReadTestModeValues();
    context.test_mode = TestModeOn(values.mode, values.date, host.Today());
    context.test_url = values.url;
  }
  context.test_refresh_tick = now;
  return context.test_mode;
}

Outcome GetOkToPerformAU(AgentContext& context, AgentHost& host, bool info_downloaded) {
  const AgentSettings& settings = context.settings;
  CheckInputs in;
  in.info_downloaded = info_downloaded;
  in.version_original = settings.VersionOriginal();
  in.original_stamp = settings.Stamp();
  in.info_stamp = settings.InfoStamp();
  in.interactive = context.Interactive();
  in.retry_pending = RetryPending(settings.Retry(), in.info_stamp, host.NowSeconds());
  in.version_new = settings.VersionNew();
  in.re_ask_due = [&] {
    return ReAskDue(host.NowSeconds(), settings.ReAskSecondsLast(), settings.ReAskSecondsInterval());
  };
  in.valid_version_match = [&] {
    return ValidVersionMatch(settings.ValidVersions(), settings.VersionOriginal());
  };
  in.size_match = [&] { return SizeMatchNow(context, host); };
  in.rollout = [&] { return RolloutNow(context, host); };
  const int code = CheckCodeOf(in);
  const std::string verdict = Concat({std::to_string(code), " - ", CheckReasonText(code)});
  host.TraceStep({" GetOkToPerformAU=", std::to_string(code)});
  host.Log({"GetOkToPerformAU = ", verdict});
  return code == kCheckOk ? Outcome::Done() : Outcome::Failed(verdict);
}

bool ConfirmCheck(AgentContext& context, AgentHost& host) {
  RefreshTestMode(context, host, true);
  const AgentSettings& settings = context.settings;
  const std::string source = context.Source(context.own.UpdateURL());
  const std::string text = CheckPromptText(
      settings.GetAutoUpdateText("s22", ""), settings.GetAutoUpdateText("s23", ""),
      settings.GetAutoUpdateText("s24", ""), source, context.test_mode, settings.ProgramName());
  return host.Box(BoxKind::kConfirm, kBoxPlain, text, context.Look());
}

void PerformShot(AgentContext& context, AgentHost& host) {
  const AgentSettings& settings = context.settings;
  host.TraceStep({" Fire  ", ReadableTime(host.NowSeconds())});
  RefreshTestMode(context, host, true);
  bool performed = false;
  context.status = AgentStatus::kInfo;
  Notify(context, host, kEventInfoDownload, kEventStart);
  const AgentDownload info = DownloadChannelInfo(context, host);
  Notify(context, host, kEventInfoDownload, kEventEnd);
  settings.SetProbeSecondsLast(host.NowSeconds());
  const Outcome decision = GetOkToPerformAU(context, host, info.outcome.done());
  if (decision.done()) {
    host.TraceStep({" ==== PerformShot-1 ===="});
    performed = true;
    settings.SetReAskSecondsLast(host.NowSeconds());
    const ReleaseTry taken =
        settings.InformMode() ? PerformAutoInform(context, host) : PerformAutoUpdate(context, host);
    RecordReleaseTry(context, host, taken);
    if (!settings.InformMode() && taken.outcome.done()) ReStartAutoUpdateExe(context, host);
    host.TraceStep({" ==== PerformShot-2 ===="});
  }
  if (!context.Interactive()) return;
  host.WaitPumping(kAfterInteractiveCheckMs);
  host.ShowWindow(false);
  if (performed) return;
  TellWhyNothingHappened(context, host, info.outcome, decision);
}

void JustDownloadInfoFile(AgentContext& context, AgentHost& host) {
  Notify(context, host, kEventInfoDownload, kEventStart);
  (void)DownloadChannelInfo(context, host);
  Notify(context, host, kEventInfoDownload, kEventEnd);
}
