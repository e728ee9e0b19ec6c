// "dunvex-pack publish": the files a publisher uploads to the agents' web
// folder for a new version: the update setup, its INFO file and, in inform
// mode, the INFORM notice. The INFO keys and value texts are the ones the
// agent reads, and the checks use the agent's own rules, so that a
// publication the builder accepts is one the installed agents act on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "agent/rollout_rules.h"
#include "ini_text.h"
#include "pack_error.h"
#include "project.h"

namespace pack {

// One key of the INFO file.
struct InfoKey {
  std::string section;
  std::string key;
  std::string value;
};

struct PublishRequest {
  Project project;
  std::string project_path;  // the project file, which no output may replace
  std::string setup_path;    // the new setup; may be empty when a notice is given
  std::string notice_path;   // inform mode: the notice (RTF or plain text)
  std::string inform_url;    // the notice's download address, before [publish] inform_url
  std::string output_folder;
  std::optional<int32_t> stamp;  // else from the clock, above a stamp already in the folder
  std::string key_path;          // the signing key (NAME.key), before [publish] key
  std::optional<int64_t> now;    // seconds since 1970 (UTC) for Expires and the rollout; else the clock
  std::string channel;           // the release channel; empty: stable
  // Stops the release the folder's INFO file (of the channel) announces,
  // instead of publishing one.
  bool halt = false;
};

struct PublishResult {
  std::vector<std::filesystem::path> written;  // in the order written, the INFO file last
  std::vector<uint64_t> written_sizes;
  std::vector<InfoKey> info;
  int32_t stamp = 0;
  bool inform_mode = false;
  std::string key_fingerprint;  // of the signing key; empty: not signed
  int64_t expires = 0;          // seconds since 1970 (UTC); 0: no expiry
  int32_t version = 0;          // of the release published or halted
  int64_t rollout_start = 0;    // seconds since 1970 (UTC); 0: no rollout, every installation at once
  int64_t halted = 0;           // when the release was halted (seconds since 1970, UTC); 0: not
  std::string reached;          // of a halted release: the share of installations its rollout had reached
  std::vector<std::string> warnings;
};

// The ShutDownMethod text for a [publish] shutdown value: a short name
// (message_box, close, quit, terminate, none) or the agent's own text;
// nullopt for any other value.
std::optional<std::string_view> ShutDownMethodText(std::string_view written);
// The first placeholder of a RunningProcess value that the agent's expansion
// leaves in place ("<InstalDir>"), empty when every one is known.
std::string UnknownPlaceholder(std::string_view running_process);
// The [publish] checks that need no file; "line N: ..." messages.
Status CheckPublishSection(const Project& project);
// The token check of a setup file against the project's [agent] token.
Status CheckSetupToken(const Project& project, const std::string& setup_path);
// The setup's release version (the option ReleaseVersion) against [publish]
// version; a warning when the setup carries none.
Status CheckSetupVersion(const Project& project, const std::string& setup_path,
                         std::vector<std::string>& warnings);

// The INFO file's text: sections in first use order, CRLF lines.
std::string InfoFileText(const std::vector<InfoKey>& keys);
// The INFORM file: "Scrambled=01" text of a record whose second field is the
// token in its stored form and whose body follows the fourth separator.
std::string InformFileText(std::string_view token, int32_t version, std::string_view body,
                           std::mt19937& random);

// "2027-01-31 12:00:00 UTC" of seconds since 1970.
std::string UtcDateText(int64_t unix_seconds);

// The rollout's fields of an INFO file, read as the agent reads them.
Rollout RolloutOf(const IniText& info);

// The INFO file's name in the channel (empty or "stable": the name itself);
// a usage error for a name that is no channel's.
Result<std::string> ChannelInfoName(const Project& project, const std::string& channel);

// The INI text with `key` = `value` in `section`: an existing key's line
// replaced, else a line added after the section's header (the section added
// at the end when missing). CRLF lines.
std::string WithIniKey(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value);

// The files written, or an input or write error.
Result<PublishResult> Publish(const PublishRequest& request);

}  // namespace pack
