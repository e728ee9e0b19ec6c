// The project description dunvex-pack builds from: a small INI-style text
// (see docs/project-format.md).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pack_error.h"

namespace pack {

struct LanguageSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
  int line = 0;                                              // of the section header
};

// What the setup file tells about itself in its resources: its icon and its
// version information. Empty texts are left out of the version resource.
struct Branding {
  std::string icon;  // .ico file, absolute or relative to the project file
  std::string product_name;
  std::string company;
  std::string description;
  std::string copyright;
  std::string version;  // as written: 1 to 4 numbers with dots
  std::array<uint16_t, 4> version_numbers{};

  bool HasIcon() const { return !icon.empty(); }
  bool HasVersionInfo() const {
    return !product_name.empty() || !company.empty() || !description.empty() || !copyright.empty() ||
           !version.empty();
  }
};

// The [publish] section: what "dunvex-pack publish" writes into the INFO
// file for the agents. Checked for its form here; the checks that need the
// agent's rules (versions, shut-down method, placeholders, token) belong to
// the publication (publication.h).
struct PublishSection {
  bool present = false;
  int64_t version = 0;  // VersionNew
  std::string valid_versions;
  std::string shutdown;  // as written: a short name or the agent's own text
  std::string running_process;
  std::string program_name;
  std::string download_url;      // DownloadURL_UPDATE; empty: [agent] UpdateURL
  std::string update_file_name;  // NameOfUpdateFile; empty: the setup's file name
  std::string inform_file_name;  // NameOfInformFile; empty: the INFO name with .inform
  std::string inform_url;        // DownloadURL_INFORM
  bool restart = false;
  bool confirm_download = false;
  bool confirm_download_forced = false;
  bool confirm_install = false;
  bool confirm_install_forced = false;
  bool background = false;
  bool inform_finish = false;
  bool remove_startup_shortcut = false;
  bool remove_check_shortcut = false;
  int64_t inform_width = 360;
  int64_t inform_height = 360;
  std::string key;           // the signing key (NAME.key); --key overrides it
  int64_t expires_days = 0;  // 0: the INFO file does not expire
  // The rollout: the release reaches `rollout_percent` % of the
  // installations, spread evenly over `rollout_days` days (0: at once).
  int64_t rollout_days = 0;
  int64_t rollout_percent = 100;
  std::string release_notes;      // the notes file, absolute or relative to the project file
  std::string release_notes_url;  // the page of the full notes
};

// A key of the [original] section: written into the agent's ".original"
// file, in its section there.
struct OriginalKey {
  std::string section;  // OriginalSetup, Directories, UnInstall, MsgBox, AutoUpdate
  std::string key;
  std::string value;
  int line = 0;
};

struct Project {
  std::string files_folder;  // absolute or relative to the project file
  std::string engine = "Engine.exe";
  std::string engine_arguments;
  bool compress = true;
  int level = 6;
  bool lzma = false;                // compression = lzma (compress is then true too)
  bool solid = false;               // LZMA: all files share one stream
  uint32_t dictionary = 32u << 20;  // LZMA dictionary in bytes (less for a smaller stream)
  uint64_t entry_size = 8u << 20;   // largest piece of a file in one entry
  uint64_t part_size = 0;           // 0: one file; else the most bytes of a part
  uint8_t flags = 0;                // trailer flag bits (Spanned is set by the builder)
  bool web_setup = false;
  bool confirm_download = false;
  bool create_agent = false;
  bool agent_mode = false;
  bool checksum = true;
  // pauses = none: the setup runs without the pauses that wait for nothing
  // (the option "Pauses=none"); specified keeps them.
  bool no_pauses = false;
  uint16_t code_page = 1252;  // the Windows code page the file names are written in

  bool has_agent_list = false;
  std::string update_url, info_file_name, agent_exe_name, product_token, hidden_setup = "0";

  // The public keys the agents check releases with ([agent] release_keys),
  // files absolute or relative to the project file.
  std::vector<std::string> release_keys;
  // The release channel the agents follow ([agent] channel), in lower case;
  // empty: stable.
  std::string channel;

  bool has_web_list = false;
  std::string web_url, web_setup_file_name, always_download = "0", web_token, web_setup_size;
  // The full setup a web stub runs only when its SHA-256 matches ([web]
  // full_setup); empty: any setup with the token.
  std::string web_full_setup;

  // Items of the package's options list (header list 4), by key; the
  // builder writes the list only when there is one.
  std::map<std::string, std::string> options;

  std::vector<LanguageSection> languages;
  Branding branding;
  PublishSection publish;
  // [original]: the builder writes the agent's ".original" file from these
  // and the release's version; empty: no such section.
  bool has_original = false;
  std::vector<OriginalKey> original;

  // The release's version ([publish] version), 0 when the project gives none.
  int64_t ReleaseVersion() const { return key_lines.contains("publish.version") ? publish.version : 0; }

  // The line of each key as written, by "section.key" in lower case
  // ("package.part_size"), for the messages of checks made while building.
  std::map<std::string, int> key_lines;
  // "line N: " for a key that was written, else "".
  std::string LineOf(const std::string& section_key) const;
};

// A value given on the command line (-D section.key=value, --set ...): it
// replaces the key in the project file, or adds it (and its section).
struct ProjectSetting {
  std::string section;  // as written: "publish", "language German"
  std::string key;
  std::string value;
  std::string written;  // the whole setting, for messages
};
// "section.key=value"; a usage error for another form.
Result<ProjectSetting> ParseProjectSetting(std::string_view text);

// Parses a project text (UTF-8, any line ends); a failure is an input error
// naming the line. Texts are converted to the code page they are shown in:
// a language section's texts to its Charset's, the list items to code_page.
// Doubtful but possibly meant content (no language section, a single section
// with a name no user's language has) adds a message to `warnings`.
Result<Project> ParseProject(const std::string& text, std::vector<std::string>* warnings = nullptr,
                             const std::vector<ProjectSetting>& settings = {});

// The Windows code page of texts shown with a GDI character set; the
// package's code page for DEFAULT_CHARSET and sets without one.
uint16_t CodePageOfCharset(int charset, uint16_t package_code_page);

// The first character of a UTF-8 text that the code page cannot hold, as
// "\"ł\" (U+0142)"; empty when the text is not UTF-8 at all.
std::string FirstUnfitCharacter(const std::string& text, uint16_t code_page);

// The Windows code pages a project can name for its file names.
bool IsKnownCodePage(int code_page);
std::string KnownCodePagesText();

}  // namespace pack
