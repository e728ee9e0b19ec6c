// The agent's settings files, read and written through the settings store.
#include "agent/agent_settings.h"

#include "agent/agent_paths.h"
#include "agent/release_notes.h"
#include "package/file_info.h"
#include "ui/message_box_rules.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace {

// Section names. OriginalSetup in the ".original" file holds the agent's own stored state: clocks,
// versions, retry and rollout. NewSetup and AutoInform are read from the INFO file. MsgBox in the
// ".original" file gives the look of boxes.
constexpr char kOriginalSetup[] = "OriginalSetup";
constexpr char kNewSetup[] = "NewSetup";
constexpr char kAutoInform[] = "AutoInform";
constexpr char kMsgBox[] = "MsgBox";

// Text that does not parse gives `fallback`, so "abc" under an int64 key reads as the fallback.
// Callers pass the same number as the fallback text given to ReadIni, so a missing key and a
// broken value end up alike.
int64_t AsNumber(const std::string& text, int64_t fallback) { return ParseInt64(text).value_or(fallback); }

}  // namespace

// The folder gets a trailing backslash because ProgramFolderFile and OriginalIniFile append names
// to it directly. Both files are named from the package's INFO file name.
AgentFiles AgentFilesOf(const TGFileInfo& own, const std::string& own_path) {
  AgentFiles files;
  files.program_folder = SetTrailingBackslash(FolderOfFile(own_path), true);
  files.original = OriginalIniFile(files.program_folder, own.InfoFileName());
  files.info = InfoIniFile(files.program_folder, own.InfoFileName());
  return files;
}

// Nothing is cached here: each getter reads the store anew, so a value written by a setter is what
// the next read returns.
AgentSettings::AgentSettings(AgentFiles files, const Overrides& overrides, const SettingsStore& store)
    : files_(std::move(files)), overrides_(overrides), store_(store) {}

std::string AgentSettings::Original(const char* section, const char* key, const char* fallback) const {
  return store_.ReadIni(files_.original, section, key, fallback);
}

// Returning the fallback makes every INFO getter give its default, for example an empty URL or 0,
// when the package names no INFO file.
std::string AgentSettings::Info(const char* section, const char* key, const char* fallback) const {
  // No INFO name in the package: nothing to read.
  if (files_.info.empty()) return fallback;
  return store_.ReadIni(files_.info, section, key, fallback);
}

// A set override wins even when the INFO file is missing. Otherwise the NewSetup key is read with
// "0" as fallback, so a missing key means no.
bool AgentSettings::InfoYes(const char* key, Override which) const {
  if (const std::optional<bool> fixed = overrides_.Value(which)) return *fixed;
  return IsYes(Info(kNewSetup, key, "0"));
}

// The value is written as decimal text, the form AsNumber parses on the way back.
void AgentSettings::WriteOriginal(const char* key, int64_t value) const {
  store_.WriteIni(files_.original, kOriginalSetup, key, std::to_string(value));
}

// Only `key` is ever read back. The `__` copy next to it holds ReadableTime of the same seconds,
// so the file also shows the time in readable form.
void AgentSettings::WriteClock(const char* key, const char* readable_key, int64_t seconds) const {
  WriteOriginal(key, seconds);
  store_.WriteIni(files_.original, kOriginalSetup, readable_key, ReadableTime(seconds));
}

// A missing or unparsable value reads as 0.
int64_t AgentSettings::ProbeSecondsInterval() const {
  return AsNumber(Original(kOriginalSetup, "ProbeSecondsInterval", "0"), 0);
}
void AgentSettings::SetProbeSecondsInterval(int64_t value) const {
  WriteOriginal("ProbeSecondsInterval", value);
}
int64_t AgentSettings::ProbeSecondsLast() const {
  return AsNumber(Original(kOriginalSetup, "ProbeSecondsLast", "0"), 0);
}
void AgentSettings::SetProbeSecondsLast(int64_t seconds) const {
  WriteClock("ProbeSecondsLast", "__ProbeSecondsLast", seconds);
}
int64_t AgentSettings::ReAskSecondsInterval() const {
  return AsNumber(Original(kOriginalSetup, "ReAskSecondsInterval", "0"), 0);
}
void AgentSettings::SetReAskSecondsInterval(int64_t value) const {
  WriteOriginal("ReAskSecondsInterval", value);
}
int64_t AgentSettings::ReAskSecondsLast() const {
  return AsNumber(Original(kOriginalSetup, "ReAskSecondsLast", "0"), 0);
}
void AgentSettings::SetReAskSecondsLast(int64_t seconds) const {
  WriteClock("ReAskSecondsLast", "__ReAskSecondsLast", seconds);
}
// The value is parsed as 64-bit and then brought to 32 bits by CutTo32; Stamp, the retry fields
// and the MsgBox numbers are read the same way.
int32_t AgentSettings::VersionOriginal() const {
  return CutTo32(AsNumber(Original(kOriginalSetup, "VersionOriginal", "0"), 0));
}
void AgentSettings::SetVersionOriginal(int32_t version) const { WriteOriginal("VersionOriginal", version); }
int32_t AgentSettings::Stamp() const { return CutTo32(AsNumber(Original(kOriginalSetup, "Stamp", "0"), 0)); }
void AgentSettings::SetStamp(int32_t stamp) const { WriteOriginal("Stamp", stamp); }
// Reads back the three keys SetRetry writes; `next` stays 64-bit like the other clock values.
RetryState AgentSettings::Retry() const {
  RetryState retry;
  retry.stamp = CutTo32(AsNumber(Original(kOriginalSetup, "RetryStamp", "0"), 0));
  retry.failures = CutTo32(AsNumber(Original(kOriginalSetup, "RetryCount", "0"), 0));
  retry.next = AsNumber(Original(kOriginalSetup, "RetrySecondsNext", "0"), 0);
  return retry;
}
void AgentSettings::SetRetry(const RetryState& retry) const {
  WriteOriginal("RetryStamp", retry.stamp);
  WriteOriginal("RetryCount", retry.failures);
  WriteClock("RetrySecondsNext", "__RetrySecondsNext", retry.next);
}
// The empty fallback keeps an unset key apart from a stored 0. Text that does not parse, or lies
// outside 0 to UINT32_MAX (for example -1 or 4294967296), gives nullopt rather than a cut value.
std::optional<uint32_t> AgentSettings::RolloutNumber() const {
  const std::optional<int64_t> number = ParseInt64(Original(kOriginalSetup, "RolloutNumber", ""));
  if (!number || *number < 0 || *number > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(*number);
}
void AgentSettings::SetRolloutNumber(uint32_t number) const { WriteOriginal("RolloutNumber", number); }
std::string AgentSettings::Channel() const { return Original(kOriginalSetup, "Channel", ""); }
std::string AgentSettings::ProgramName() const { return Original(kOriginalSetup, "ProgramName", ""); }

// Directory and shortcut values come from the ".original" file's Directories and UnInstall
// sections and are empty when absent.
std::string AgentSettings::TargetDir() const { return Original("Directories", "TargetDir", ""); }
std::string AgentSettings::SharedDir() const { return Original("Directories", "SharedDir", ""); }
std::string AgentSettings::AuxiliaryDir() const { return Original("Directories", "AuxiliaryDir", ""); }
std::string AgentSettings::StartUpLink() const { return Original("UnInstall", "StartUpLink", ""); }
std::string AgentSettings::CheckforNewUpdateLink() const {
  return Original("UnInstall", "CheckforNewUpdateLink", "");
}

// Defaults used when the ".original" file lacks its MsgBox section: kDefaultButtonCaptions,
// English titles, Tahoma at size 8 and charset 0.
std::string AgentSettings::BtnText() const { return Original(kMsgBox, "BtnText", kDefaultButtonCaptions); }
std::string AgentSettings::ErrorTitle() const { return Original(kMsgBox, "Error", "Error"); }
std::string AgentSettings::ConfirmTitle() const { return Original(kMsgBox, "Confirm", "Confirm"); }
std::string AgentSettings::AttentionTitle() const { return Original(kMsgBox, "Attention", "Attention"); }
int32_t AgentSettings::CharSet() const { return CutTo32(AsNumber(Original(kMsgBox, "CharSet", "0"), 0)); }
std::string AgentSettings::FontName() const { return Original(kMsgBox, "FontName", "Tahoma"); }
int32_t AgentSettings::FontSize() const { return CutTo32(AsNumber(Original(kMsgBox, "FontSize", "8"), 8)); }

// Reads any key of the AutoUpdate section that the caller names, taking the caller's fallback when
// the key is absent.
std::string AgentSettings::GetAutoUpdateText(const std::string& key, const std::string& fallback) const {
  return store_.ReadIni(files_.original, "AutoUpdate", key, fallback);
}

std::string AgentSettings::DownloadURL_UPDATE() const { return Info(kNewSetup, "DownloadURL_UPDATE", ""); }
std::string AgentSettings::NameOfUpdateFile() const { return Info(kNewSetup, "NameOfUpdateFile", ""); }
int32_t AgentSettings::SizeOfUpdateFile() const {
  return CutTo32(AsNumber(Info(kNewSetup, "SizeOfUpdateFile", "0"), 0));
}
// The four confirmation flags, BackgroundUpdate, RestartProcess and InformFinish go through
// InfoYes, so an override can force them. The shortcut-removal flags read the INFO file directly
// and cannot be forced.
bool AgentSettings::RequestConfirmationBeforeDownload() const {
  return InfoYes("RequestConfirmationBeforeDownload", Override::kConfirmDownload);
}
bool AgentSettings::RequestConfirmationBeforeDownloadForce() const {
  return InfoYes("RequestConfirmationBeforeDownloadForce", Override::kConfirmDownloadForced);
}
bool AgentSettings::RequestConfirmationBeforeInstall() const {
  return InfoYes("RequestConfirmationBeforeInstall", Override::kConfirmInstall);
}
bool AgentSettings::RequestConfirmationBeforeInstallForce() const {
  return InfoYes("RequestConfirmationBeforeInstallForce", Override::kConfirmInstallForced);
}
bool AgentSettings::BackgroundUpdate() const {
  return InfoYes("BackgroundUpdate", Override::kBackgroundUpdate);
}
std::string AgentSettings::ShutDownMethod() const { return Info(kNewSetup, "ShutDownMethod", ""); }
bool AgentSettings::RestartProcess() const { return InfoYes("RestartProcess", Override::kRestartProcess); }
bool AgentSettings::InformFinish() const { return InfoYes("InformFinish", Override::kInformFinish); }
std::string AgentSettings::RunningProcess() const { return Info(kNewSetup, "RunningProcess", ""); }
std::string AgentSettings::InfoProgramName() const { return Info(kNewSetup, "ProgramName", ""); }
int32_t AgentSettings::VersionNew() const { return CutTo32(AsNumber(Info(kNewSetup, "VersionNew", "0"), 0)); }
int32_t AgentSettings::InfoStamp() const { return CutTo32(AsNumber(Info(kNewSetup, "Stamp", "0"), 0)); }
std::string AgentSettings::ValidVersions() const { return Info(kNewSetup, "ValidVersions", ""); }
bool AgentSettings::RemoveStartUpShortcut() const {
  return IsYes(Info(kNewSetup, "RemoveStartUpShortcut", "0"));
}
bool AgentSettings::RemoveCheckForNewUpdateShortcut() const {
  return IsYes(Info(kNewSetup, "RemoveCheckForNewUpdateShortcut", "0"));
}

// The hash is returned as the text the INFO file gives, or empty when the key is absent.
std::string AgentSettings::Sha256OfUpdateFile() const { return Info(kNewSetup, "SHA256OfUpdateFile", ""); }
int64_t AgentSettings::Expires() const { return AsNumber(Info(kNewSetup, "Expires", "0"), 0); }

// Each field is reached through a pointer to member, so one loop body serves all four keys.
Rollout AgentSettings::ReleaseRollout() const {
  Rollout rollout;
  struct Field {
    const char* key;
    int64_t Rollout::*value;
  };
  // Read in one loop: the stub's size counts.
  for (const Field field :
       {Field{kRolloutStartKey, &Rollout::start}, Field{kRolloutDaysKey, &Rollout::days},
        Field{kRolloutPercentKey, &Rollout::percent}, Field{kHaltedKey, &Rollout::halted}}) {
    // The fallback is the field's value from Rollout's own initializer, so a missing or unparsable
    // key leaves that default in place instead of 0.
    const int64_t fallback = rollout.*field.value;
    rollout.*field.value = AsNumber(Info(kNewSetup, field.key, ""), fallback);
  }
  return rollout;
}
std::string AgentSettings::ReleaseNotes() const { return Info(kNewSetup, kReleaseNotesKey, ""); }
std::string AgentSettings::ReleaseNotesURL() const { return Info(kNewSetup, kReleaseNotesUrlKey, ""); }

// AutoInform is read from the INFO file's General section, while the other inform values come from
// its AutoInform section.
int64_t AgentSettings::AutoInform() const { return AsNumber(Info("General", "AutoInform", "0"), 0); }

std::string AgentSettings::DownloadURL_INFORM() const { return Info(kAutoInform, "DownloadURL_INFORM", ""); }
std::string AgentSettings::NameOfInformFile() const { return Info(kAutoInform, "NameOfInformFile", ""); }
int32_t AgentSettings::SizeOfInformFile() const {
  return CutTo32(AsNumber(Info(kAutoInform, "SizeOfInformFile", "0"), 0));
}
// The notice window's width and height default to 360 when the key is missing or does not parse.
int32_t AgentSettings::AutoInformW() const {
  return CutTo32(AsNumber(Info(kAutoInform, "AutoInformW", "360"), 360));
}
int32_t AgentSettings::AutoInformH() const {
  return CutTo32(AsNumber(Info(kAutoInform, "AutoInformH", "360"), 360));
}
std::string AgentSettings::Sha256OfInformFile() const { return Info(kAutoInform, "SHA256OfInformFile", ""); }
