// The agent's two settings files: the ".original" file that comes with the
// installed application (what is installed, when the agent last checked,
// the folders, the message-box look and the texts of every agent message),
// and the local copy of the INFO file the agent downloads at every check
// (where and how to get the new setup). One accessor per key, with its type
// and default; nothing is cached, so every read goes to the file and a value
// changed on disk counts at the next read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agent/retry_rules.h"
#include "agent/rollout_rules.h"
#include "agent/settings_rules.h"

class TGFileInfo;

// Where the settings files are read and written: the system's INI functions
// in the program, texts kept in memory in host tests. Reads follow the INI
// rules: a missing file, section or key and an empty value give the
// fallback.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::string ReadIni(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback) const = 0;
  // A failed write is ignored, as it was for the agent's own records.
  virtual void WriteIni(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) const = 0;
};

struct AgentFiles {
  std::string program_folder;  // with its trailing backslash
  std::string original;        // the ".original" file
  std::string info;            // the local copy of the INFO file
};
// The files of the agent running from `own_path`, named by its package.
AgentFiles AgentFilesOf(const TGFileInfo& own, const std::string& own_path);

class AgentSettings {
 public:
  AgentSettings(AgentFiles files, const Overrides& overrides, const SettingsStore& store);
  const AgentFiles& Files() const { return files_; }
  const Overrides& RunOverrides() const { return overrides_; }

  // ".original", section OriginalSetup. The writers of the two clock values
  // write their readable copies too. A failed write is ignored.
  int64_t ProbeSecondsInterval() const;
  void SetProbeSecondsInterval(int64_t value) const;
  int64_t ProbeSecondsLast() const;
  void SetProbeSecondsLast(int64_t seconds) const;
  int64_t ReAskSecondsInterval() const;
  void SetReAskSecondsInterval(int64_t value) const;
  int64_t ReAskSecondsLast() const;
  void SetReAskSecondsLast(int64_t seconds) const;
  int32_t VersionOriginal() const;
  void SetVersionOriginal(int32_t version) const;
  int32_t Stamp() const;
  void SetStamp(int32_t stamp) const;
  std::string ProgramName() const;
  // A release whose last try failed, and when it is tried again (with the
  // readable copy of that time).
  RetryState Retry() const;
  void SetRetry(const RetryState& retry) const;
  // The installation's place in every rollout, drawn once (nullopt until
  // then, or when the value is no 32-bit unsigned number).
  std::optional<uint32_t> RolloutNumber() const;
  void SetRolloutNumber(uint32_t number) const;
  // The release channel the application chose for this installation; empty:
  // the package's.
  std::string Channel() const;

  // ".original", sections Directories and UnInstall.
  std::string TargetDir() const;
  std::string SharedDir() const;
  std::string AuxiliaryDir() const;
  std::string StartUpLink() const;
  std::string CheckforNewUpdateLink() const;

  // ".original", section MsgBox: the look of every box and window of the
  // agent.
  std::string BtnText() const;
  std::string ErrorTitle() const;
  std::string ConfirmTitle() const;
  std::string AttentionTitle() const;
  int32_t CharSet() const;
  std::string FontName() const;
  int32_t FontSize() const;

  // ".original", section AutoUpdate: the texts sNN of the agent's messages.
  std::string GetAutoUpdateText(const std::string& key, const std::string& fallback) const;

  // INFO file, section NewSetup. The yes/no keys that a run can override
  // give the override when it is set.
  std::string DownloadURL_UPDATE() const;
  std::string NameOfUpdateFile() const;
  int32_t SizeOfUpdateFile() const;
  bool RequestConfirmationBeforeDownload() const;
  bool RequestConfirmationBeforeDownloadForce() const;
  bool RequestConfirmationBeforeInstall() const;
  bool RequestConfirmationBeforeInstallForce() const;
  bool BackgroundUpdate() const;
  std::string ShutDownMethod() const;
  bool RestartProcess() const;
  bool InformFinish() const;
  std::string RunningProcess() const;
  std::string InfoProgramName() const;
  int32_t VersionNew() const;
  int32_t InfoStamp() const;
  std::string ValidVersions() const;
  bool RemoveStartUpShortcut() const;
  // Of signed releases: the SHA-256 of the update file (hex), and when the
  // INFO file expires (seconds since 1970, UTC; 0: never).
  std::string Sha256OfUpdateFile() const;
  int64_t Expires() const;
  bool RemoveCheckForNewUpdateShortcut() const;
  // The release's rollout and halt, and its notes with the page of the full
  // notes.
  Rollout ReleaseRollout() const;
  std::string ReleaseNotes() const;
  std::string ReleaseNotesURL() const;

  // INFO file, section General: exactly 1 selects inform mode.
  int64_t AutoInform() const;
  bool InformMode() const { return AutoInform() == 1; }

  // INFO file, section AutoInform.
  std::string DownloadURL_INFORM() const;
  std::string NameOfInformFile() const;
  int32_t SizeOfInformFile() const;
  int32_t AutoInformW() const;
  int32_t AutoInformH() const;
  std::string Sha256OfInformFile() const;

  // Ask the user before a check the timer starts: only the override says so.
  bool AskBeforeCheck() const { return overrides_.Value(Override::kAskBeforeCheck).value_or(false); }

 private:
  std::string Original(const char* section, const char* key, const char* fallback) const;
  std::string Info(const char* section, const char* key, const char* fallback) const;
  bool InfoYes(const char* key, Override which) const;
  void WriteOriginal(const char* key, int64_t value) const;
  void WriteClock(const char* key, const char* readable_key, int64_t seconds) const;

  AgentFiles files_;
  const Overrides& overrides_;
  const SettingsStore& store_;
};
