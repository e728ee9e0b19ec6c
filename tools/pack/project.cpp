// Parsing the project description. Every message names the line and, for a
// bad value, what is valid.
#include "project.h"

#include <algorithm>
#include <cstdio>

#include "agent/channel_rules.h"
#include "choices.h"
#include "language_check.h"
#include "package/release_signature.h"
#include "unicode_text.h"
#include "util/string_ops.h"

namespace pack {
namespace {

// The code pages that code_page may name; they are the same fourteen that CodePageOfCharset maps
// character sets to.
constexpr int kKnownCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                   1252, 1253, 1254, 1255, 1256, 1257, 1258};
// An entry is held in memory whole (twice while it is compressed).
constexpr int64_t kMaxEntrySize = int64_t{1} << 30;
// The stub holds an LZMA stream's whole dictionary and refuses one above
// 64 MiB.
constexpr int64_t kMaxDictionaryMiB = 64;

struct FlagName {
  const char* name;
  uint8_t bit;
};
// Flags ORs these bits into the package flags; bit 0x02 has no name here, so Flags never sets it.
constexpr FlagName kFlagNames[] = {
    {"AlwaysConfirmTemp", 0x01}, {"DiskSpanRelaunch", 0x04}, {"ShowBusyBar", 0x08}, {"AgentLog", 0x10}};

// The keys of [agent], [web] and [branding]: texts kept as written.
struct TextKeyDef {
  // Matched against the upper-case current section, so it must be written in upper case.
  const char* section;
  const char* name;
  // An accessor rather than a member pointer, so one table can reach both Project's own fields and
  // those of its branding member.
  std::string& (*field)(Project&);
};
constexpr TextKeyDef kTextKeys[] = {
    {"AGENT", "UpdateURL", [](Project& p) -> std::string& { return p.update_url; }},
    {"AGENT", "InfoFileName", [](Project& p) -> std::string& { return p.info_file_name; }},
    {"AGENT", "AgentExeName", [](Project& p) -> std::string& { return p.agent_exe_name; }},
    {"AGENT", "ProductToken", [](Project& p) -> std::string& { return p.product_token; }},
    {"AGENT", "HiddenSetup", [](Project& p) -> std::string& { return p.hidden_setup; }},
    {"WEB", "URL", [](Project& p) -> std::string& { return p.web_url; }},
    {"WEB", "SetupFileName", [](Project& p) -> std::string& { return p.web_setup_file_name; }},
    {"WEB", "AlwaysDownload", [](Project& p) -> std::string& { return p.always_download; }},
    {"WEB", "Token", [](Project& p) -> std::string& { return p.web_token; }},
    {"WEB", "SetupSize", [](Project& p) -> std::string& { return p.web_setup_size; }},
    {"WEB", "full_setup", [](Project& p) -> std::string& { return p.web_full_setup; }},
    {"BRANDING", "icon", [](Project& p) -> std::string& { return p.branding.icon; }},
    {"BRANDING", "product_name", [](Project& p) -> std::string& { return p.branding.product_name; }},
    {"BRANDING", "company", [](Project& p) -> std::string& { return p.branding.company; }},
    {"BRANDING", "version", [](Project& p) -> std::string& { return p.branding.version; }},
    {"BRANDING", "description", [](Project& p) -> std::string& { return p.branding.description; }},
    {"BRANDING", "copyright", [](Project& p) -> std::string& { return p.branding.copyright; }},
};

// The keys of [publish]: texts, yes/no switches and numbers.
struct PublishKeyDef {
  // Exactly one of the three pointers is set, by the helper that built the entry; low and high
  // only bound numbers.
  const char* name = nullptr;
  std::string PublishSection::*text = nullptr;
  bool PublishSection::*yes_no = nullptr;
  int64_t PublishSection::*number = nullptr;
  int64_t low = 0;
  int64_t high = 0;
};
constexpr PublishKeyDef PublishText(const char* name, std::string PublishSection::*field) {
  PublishKeyDef def{};
  def.name = name;
  def.text = field;
  return def;
}
constexpr PublishKeyDef PublishYesNo(const char* name, bool PublishSection::*field) {
  PublishKeyDef def{};
  def.name = name;
  def.yes_no = field;
  return def;
}
constexpr PublishKeyDef PublishNumber(const char* name, int64_t PublishSection::*field, int64_t low,
                                      int64_t high) {
  PublishKeyDef def{};
  def.name = name;
  def.number = field;
  def.low = low;
  def.high = high;
  return def;
}
// Keys are listed in messages in this order.
constexpr PublishKeyDef kPublishKeys[] = {
    PublishNumber("version", &PublishSection::version, 1, 2147483647),
    PublishText("valid_versions", &PublishSection::valid_versions),
    PublishText("shutdown", &PublishSection::shutdown),
    PublishText("running_process", &PublishSection::running_process),
    PublishText("program_name", &PublishSection::program_name),
    PublishText("download_url", &PublishSection::download_url),
    PublishText("update_file_name", &PublishSection::update_file_name),
    PublishText("inform_file_name", &PublishSection::inform_file_name),
    PublishText("inform_url", &PublishSection::inform_url),
    PublishYesNo("restart", &PublishSection::restart),
    PublishYesNo("confirm_download", &PublishSection::confirm_download),
    PublishYesNo("confirm_download_forced", &PublishSection::confirm_download_forced),
    PublishYesNo("confirm_install", &PublishSection::confirm_install),
    PublishYesNo("confirm_install_forced", &PublishSection::confirm_install_forced),
    PublishYesNo("background", &PublishSection::background),
    PublishYesNo("inform_finish", &PublishSection::inform_finish),
    PublishYesNo("remove_startup_shortcut", &PublishSection::remove_startup_shortcut),
    PublishYesNo("remove_check_shortcut", &PublishSection::remove_check_shortcut),
    PublishNumber("inform_width", &PublishSection::inform_width, 100, 4000),
    PublishNumber("inform_height", &PublishSection::inform_height, 100, 4000),
    PublishText("key", &PublishSection::key),
    PublishNumber("expires", &PublishSection::expires_days, 1, 3650),
    PublishNumber("rollout_days", &PublishSection::rollout_days, 1, 365),
    PublishNumber("rollout", &PublishSection::rollout_percent, 0, 100),
    PublishText("release_notes", &PublishSection::release_notes),
    PublishText("release_notes_url", &PublishSection::release_notes_url),
};

std::vector<std::string> FlagWords() {
  std::vector<std::string> words;
  for (const FlagName& flag : kFlagNames) words.emplace_back(flag.name);
  return words;
}

// Case does not matter, and an empty value counts as no. E.g. "On" is true, while "maybe" gives no
// value at all.
std::optional<bool> ParseBool(const std::string& value) {
  const std::string v = UpperCaseAscii(value);
  if (v == "1" || v == "YES" || v == "TRUE" || v == "ON") return true;
  if (v == "0" || v == "NO" || v == "FALSE" || v == "OFF" || v.empty()) return false;
  return std::nullopt;
}

// Both bounds are inclusive; text that is no number and a number out of range both give no value.
std::optional<int64_t> ParseInRange(const std::string& value, int64_t low, int64_t high) {
  const auto n = ParseInt64(value);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// "1.2.3.4": one to four numbers of 16 bits.
std::optional<std::array<uint16_t, 4>> ParseVersion(const std::string& value) {
  // Missing numbers are 0, so "1.2" gives 1, 2, 0, 0.
  std::array<uint16_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
  // The <= lets the loop look at the part after a final dot, so "1.2." fails on its empty part,
  // and so does ""; a fifth part fails on count.
  while (start <= value.size()) {
    size_t stop = value.find('.', start);
    if (stop == std::string::npos) stop = value.size();
    const std::string part = value.substr(start, stop - start);
    const bool digits = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    const auto n = digits ? ParseInRange(part, 0, 0xFFFF) : std::nullopt;
    if (!n || count == numbers.size()) return std::nullopt;
    numbers[count++] = static_cast<uint16_t>(*n);
    start = stop + 1;
  }
  return numbers;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Reads the project text line by line into project_. Settings given beside the file replace keys
// the file has and add those it lacks, and Finish checks and converts the whole project at the
// end.
class Parser {
 public:
  // used_ marks each setting once it is applied, so no setting is applied twice.
  Parser(std::vector<std::string>* warnings, const std::vector<ProjectSetting>& settings)
      : warnings_(warnings), settings_(settings), used_(settings.size(), false) {}

  std::optional<Project> Parse(const std::string& text, std::string& error);

 private:
  // With line_ at 0 no line number is given; where_ names the setting when one supplied the value.
  bool Fail(const std::string& why) {
    error_ = (line_ > 0 ? "line " + std::to_string(line_) + ": " : "") + where_ + why;
    return false;
  }
  bool BadValue(const std::string& key, const std::string& value, const std::string& valid) {
    return Fail("bad value for " + key + ": " + value + " (valid: " + valid + ")");
  }
  // Without a warnings list, warnings are dropped.
  void Warn(int line, const std::string& why) {
    if (warnings_) warnings_->push_back((line > 0 ? "line " + std::to_string(line) + ": " : "") + why);
  }
  bool Header(const std::string& line);
  bool KeyValue(const std::string& key, const std::string& value);
  bool PackageKey(const std::string& k, const std::string& key, const std::string& value);
  bool TextKey(const std::string& key, const std::string& value);
  bool ReleaseKeys(const std::string& key, const std::string& value);
  bool LanguageKey(const std::string& key, const std::string& value);
  bool PublishKey(const std::string& key, const std::string& value);
  bool OriginalKeyValue(const std::string& key, const std::string& value);
  bool Bool(const std::string& key, const std::string& value, bool& target) {
    const auto b = ParseBool(value);
    if (!b) return BadValue(key, value, "yes or no");
    target = *b;
    return true;
  }
  bool Flags(const std::string& key, const std::string& value);
  bool Line(const std::string& line);
  bool ApplySettings();
  bool ConvertTexts();
  void WarnOfAgent();
  bool Finish();

  std::vector<std::string>* warnings_;
  // The caller's list, which must outlive the parser.
  const std::vector<ProjectSetting>& settings_;
  std::vector<bool> used_;  // of each setting
  std::string where_;       // "(set by ...) " while a setting is read
  std::string unique_;      // the current section, as in section_lines_
  Project project_;
  std::string error_;
  int line_ = 0;
  std::string section_;  // upper case: PACKAGE, AGENT, WEB, BRANDING, LANGUAGE
  // Points into project_.languages and is set anew after each push_back there, because a push may
  // move the elements; it is null outside language sections.
  LanguageSection* language_ = nullptr;
  std::map<std::string, int> section_lines_;  // upper-case header text -> line
  // Maps each upper-case key of the current language section to its line; cleared at every header.
  std::map<std::string, int> language_key_lines_;
  // Parallel to project_.languages and their entries, so ConvertTexts can name the line of a text
  // it cannot convert.
  std::vector<std::vector<int>> entry_lines_;  // of each language section's entries
};

// A section's name as compared: upper case, a language's name trimmed.
std::string UniqueSectionName(std::string_view name) {
  const std::string upper = UpperCaseAscii(Trim(name));
  return upper.starts_with("LANGUAGE ") ? "LANGUAGE " + Trim(upper.substr(9)) : upper;
}

bool Parser::Line(const std::string& line) {
  // The ending section's unused settings are added before a new section starts; Parse skips empty
  // lines, so front() always has a character.
  if (line.front() == '[') return ApplySettings() && Header(line);
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return Fail("expected key = value, or a [section]: " + line);
  const std::string key = Trim(line.substr(0, equals));
  std::string value = Trim(line.substr(equals + 1));
  // A setting matches by its section and a case-insensitive key, and each match replaces the
  // value, so when several match, the last one wins and all are marked used.
  for (size_t i = 0; i < settings_.size(); ++i) {
    if (used_[i] || UniqueSectionName(settings_[i].section) != unique_ ||
        !SameTextNoCase(settings_[i].key, key))
      continue;
    used_[i] = true;
    value = settings_[i].value;
    where_ = "(set by " + settings_[i].written + ") ";
  }
  const bool ok = KeyValue(key, value);
  if (ok) where_.clear();
  return ok;
}

// The settings of the current section that the file does not give: added
// at its end.
bool Parser::ApplySettings() {
  for (size_t i = 0; i < settings_.size(); ++i) {
    if (used_[i] || unique_.empty() || UniqueSectionName(settings_[i].section) != unique_) continue;
    used_[i] = true;
    // line_ is 0 while a setting is applied, so messages name the setting instead of a line; it is
    // restored only on success.
    const int line = std::exchange(line_, 0);
    where_ = settings_[i].written + ": ";
    if (!KeyValue(settings_[i].key, settings_[i].value)) return false;
    where_.clear();
    line_ = line;
  }
  return true;
}

std::optional<Project> Parser::Parse(const std::string& text, std::string& error) {
  size_t start = 0;
  // The <= also reads a last line that has no newline; text ending in a newline leaves an empty
  // last line, which is skipped.
  while (start <= text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    const std::string line = Trim(std::string_view(text).substr(start, stop - start));
    start = stop + 1;
    ++line_;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (!Line(line)) {
      error = error_;
      return std::nullopt;
    }
  }
  // The last section's settings are applied after the last line, with no line number.
  line_ = 0;
  bool ok = ApplySettings();
  // Settings of sections the file does not have add the section.
  for (size_t i = 0; ok && i < settings_.size(); ++i) {
    if (used_[i]) continue;
    where_ = settings_[i].written + ": ";
    // Header sees the section as written in the setting, so an unknown section name there fails
    // just as it would in a file; later settings for the same section are used by ApplySettings
    // and then skipped.
    ok = Header("[" + settings_[i].section + "]") && ApplySettings();
  }
  where_.clear();
  if (!ok || !Finish()) {
    error = error_;
    return std::nullopt;
  }
  return std::move(project_);
}

bool Parser::Header(const std::string& line) {
  if (line.back() != ']') return Fail("section header without ']'");
  const std::string name = Trim(line.substr(1, line.size() - 2));
  const std::string upper = UpperCaseAscii(name);
  // Language state is reset at every header, so a key is only filed under the section it follows.
  language_ = nullptr;
  language_key_lines_.clear();
  std::string unique = UniqueSectionName(name);
  unique_ = unique;
  if (upper.starts_with("LANGUAGE ")) {
    // The language's name keeps the case it was written in; only the comparison name is upper
    // case.
    const std::string language = Trim(name.substr(9));
    section_ = "LANGUAGE";
    project_.languages.push_back({language, {}, line_});
    entry_lines_.emplace_back();
    language_ = &project_.languages.back();
  } else if (upper == "PACKAGE" || upper == "AGENT" || upper == "WEB" || upper == "BRANDING" ||
             upper == "PUBLISH" || upper == "ORIGINAL") {
    section_ = upper;
    if (upper == "ORIGINAL") project_.has_original = true;
    if (upper == "AGENT") project_.has_agent_list = true;
    if (upper == "WEB") project_.has_web_list = true;
    if (upper == "PUBLISH") project_.publish.present = true;
  } else {
    return Fail(
        "unknown section [" + name + "] (" +
        DidYouMean(CloseMatches(name, {"package", "agent", "web", "branding", "publish", "original"})) +
        "valid: [package] [agent] [web] [branding] [publish] [original] [language NAME])");
  }
  // Keyed by the comparison name, so [Agent] after [AGENT] counts as a duplicate; the failure ends
  // the parse even though a language section may already have been added.
  const auto [first, added] = section_lines_.emplace(unique, line_);
  if (!added)
    return Fail("[" + name + "] is given twice (first at line " + std::to_string(first->second) +
                "): write each section once");
  return true;
}

bool Parser::KeyValue(const std::string& key, const std::string& value) {
  if (section_.empty())
    return Fail("the key " + key + " stands outside a section: put it under its section, e.g. [package]");
  // Language keys are checked for duplicates in their own map, per section.
  if (language_) return LanguageKey(key, value);
  const std::string k = UpperCaseAscii(key);
  const std::string section_key = LowerAscii(section_ + "." + k);
  const auto [first, added] = project_.key_lines.emplace(section_key, line_);
  if (!added)
    return Fail(key + " is given twice in [" + LowerAscii(section_) + "] (first at line " +
                std::to_string(first->second) + ")");
  if (section_ == "PACKAGE") return PackageKey(k, key, value);
  if (section_ == "PUBLISH") return PublishKey(key, value);
  if (section_ == "ORIGINAL") return OriginalKeyValue(key, value);
  return TextKey(key, value);
}

bool Parser::Flags(const std::string& key, const std::string& value) {
  // Commas, bars and spaces all separate words: "ShowBusyBar|AgentLog" gives 0x08 | 0x10 = 0x18,
  // and an empty value gives 0.
  uint8_t flags = 0;
  std::string rest = value;
  for (char& c : rest)
    if (c == ',' || c == '|') c = ' ';
  size_t start = 0;
  while (start < rest.size()) {
    size_t stop = rest.find(' ', start);
    if (stop == std::string::npos) stop = rest.size();
    const std::string word = rest.substr(start, stop - start);
    start = stop + 1;
    if (word.empty()) continue;
    const auto flag = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                   [&](const FlagName& f) { return SameTextNoCase(f.name, word); });
    if (flag == std::end(kFlagNames)) {
      // Spanned gets its own hint instead of close matches.
      const std::string why = SameTextNoCase(word, "Spanned")
                                  ? "the builder sets Spanned itself when part_size is given; "
                                  : DidYouMean(CloseMatches(word, FlagWords()));
      return Fail("bad value for " + key + ": " + word + " is no flag (" + why +
                  "valid: " + JoinWords(FlagWords()) + ")");
    }
    flags = static_cast<uint8_t>(flags | flag->bit);
  }
  project_.flags = flags;
  return true;
}

bool Parser::PackageKey(const std::string& k, const std::string& key, const std::string& value) {
  if (k == "FILES") {
    project_.files_folder = value;
  } else if (k == "ENGINE") {
    if (value.empty()) return BadValue(key, "(empty)", "the file name of the setup engine, e.g. Engine.exe");
    project_.engine = value;
  } else if (k == "ENGINE_ARGUMENTS") {
    project_.engine_arguments = value;
  } else if (k == "COMPRESSION") {
    const std::string v = UpperCaseAscii(value);
    if (v != "ZLIB" && v != "STORED" && v != "LZMA") return BadValue(key, value, "zlib, lzma or stored");
    // stored turns compression off; lzma and zlib both keep it on, and lzma tells them apart.
    project_.compress = v != "STORED";
    project_.lzma = v == "LZMA";
  } else if (k == "SOLID") {
    return Bool(key, value, project_.solid);
  } else if (k == "DICTIONARY") {
    const auto n = ParseInRange(value, 1, kMaxDictionaryMiB);
    if (!n)
      return BadValue(key, value, "a whole number of MiB from 1 to " + std::to_string(kMaxDictionaryMiB));
    // MiB become bytes: 16 gives 16 << 20 = 16777216, and 64 MiB, the largest value allowed, still
    // fits in 32 bits.
    project_.dictionary = static_cast<uint32_t>(*n) << 20;
  } else if (k == "LEVEL") {
    const auto n = ParseInRange(value, 0, 9);
    if (!n) return BadValue(key, value, "a whole number from 0 to 9");
    project_.level = static_cast<int>(*n);
  } else if (k == "ENTRY_SIZE") {
    const auto n = ParseInRange(value, 1, kMaxEntrySize);
    if (!n)
      return BadValue(key, value, "a whole number of bytes from 1 to " + GroupedNumber(uint64_t{1} << 30));
    project_.entry_size = static_cast<uint64_t>(*n);
  } else if (k == "PART_SIZE") {
    // 0 keeps one file; any positive value is the largest size of a part.
    const auto n = ParseInRange(value, 0, INT64_MAX);
    if (!n) return BadValue(key, value, "0 for one file, or the most bytes of a part");
    project_.part_size = static_cast<uint64_t>(*n);
  } else if (k == "FLAGS") {
    return Flags(key, value);
  } else if (k == "CODE_PAGE") {
    const auto n = ParseInRange(value, 0, 0xFFFF);
    // Only the code pages in kKnownCodePages are accepted.
    if (!n || !IsKnownCodePage(static_cast<int>(*n))) return BadValue(key, value, KnownCodePagesText());
    project_.code_page = static_cast<uint16_t>(*n);
  } else if (k == "WEB_SETUP") {
    return Bool(key, value, project_.web_setup);
  } else if (k == "CONFIRM_DOWNLOAD") {
    return Bool(key, value, project_.confirm_download);
  } else if (k == "CREATE_AGENT") {
    return Bool(key, value, project_.create_agent);
  } else if (k == "AGENT_MODE") {
    return Bool(key, value, project_.agent_mode);
  } else if (k == "CHECKSUM") {
    return Bool(key, value, project_.checksum);
  } else if (k == "PAUSES") {
    const std::string v = UpperCaseAscii(value);
    if (v != "SPECIFIED" && v != "NONE")
      return BadValue(key, value,
                      "specified (the setup's usual pauses) or none (no pause that waits for nothing)");
    project_.no_pauses = v == "NONE";
  } else {
    const std::vector<std::string> valid = {
        "files",     "engine",     "engine_arguments", "compression",  "level",
        "solid",     "dictionary", "entry_size",       "part_size",    "flags",
        "code_page", "web_setup",  "confirm_download", "create_agent", "agent_mode",
        "checksum",  "pauses"};
    return Fail("unknown key " + key + " in [package] (" + DidYouMean(CloseMatches(key, valid)) +
                "valid: " + JoinWords(valid) + ")");
  }
  return true;
}

bool Parser::ReleaseKeys(const std::string& key, const std::string& value) {
  // The appended comma makes the last item end like the others; an empty item, from an empty value
  // or ",," inside it, fails.
  std::string rest = value + ",";
  for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
    const std::string item = Trim(rest.substr(0, comma));
    if (item.empty())
      return BadValue(key, value.empty() ? "(empty)" : value,
                      "one or more public key files from dunvex-pack keygen, separated by commas, e.g. "
                      "release.pub, next.pub");
    project_.release_keys.push_back(item);
  }
  // Items are appended first, and the count is checked once they are all in.
  if (project_.release_keys.size() > release::kMaxReleaseKeys)
    return Fail(key + " names " + std::to_string(project_.release_keys.size()) +
                " keys; an agent carries at most " + std::to_string(release::kMaxReleaseKeys));
  return true;
}

bool Parser::TextKey(const std::string& key, const std::string& value) {
  // release_keys and channel are handled before the table lookup, which is why the failure message
  // adds them to the valid list by hand.
  if (section_ == "AGENT" && SameTextNoCase(key, "release_keys")) return ReleaseKeys(key, value);
  if (section_ == "AGENT" && SameTextNoCase(key, "channel")) {
    if (!ValidChannelName(value))
      return BadValue(key, value.empty() ? "(empty)" : value,
                      "a channel name of letters, digits, - and _ (at most " +
                          std::to_string(kMaxChannelLength) + "), e.g. beta");
    project_.channel = FollowedChannel("", value);
    return true;
  }
  // Branding texts must be UTF-8; texts of [agent] and [web] must not hold '|'.
  if (section_ == "BRANDING" && !Utf8ToUtf16(value)) return Fail(key + " is not UTF-8 text");
  if (section_ != "BRANDING" && value.find('|') != std::string::npos)
    return Fail("list items cannot hold '|'");
  std::vector<std::string> valid;
  for (const TextKeyDef& def : kTextKeys) {
    if (section_ != def.section) continue;
    valid.emplace_back(def.name);
    if (!SameTextNoCase(key, def.name)) continue;
    // SetupSize may be empty; otherwise it must be a non-negative whole number.
    if (SameTextNoCase(key, "SetupSize") && !value.empty() && !ParseInRange(value, 0, INT64_MAX))
      return BadValue(key, value, "the full setup file's size in bytes, a whole number");
    // version is kept both as written and as its numbers.
    if (SameTextNoCase(key, "version")) {
      const auto numbers = ParseVersion(value);
      if (!numbers)
        return BadValue(key, value, "one to four numbers from 0 to 65535 with dots, e.g. 1.2.0.0");
      project_.branding.version_numbers = *numbers;
    }
    def.field(project_) = value;
    return true;
  }
  if (section_ == "AGENT") {
    valid.emplace_back("release_keys");
    valid.emplace_back("channel");
  }
  return Fail("unknown key " + key + " in [" + LowerAscii(section_) + "] (" +
              DidYouMean(CloseMatches(key, valid)) + "valid: " + JoinWords(valid) + ")");
}

bool Parser::PublishKey(const std::string& key, const std::string& value) {
  std::vector<std::string> valid;
  for (const PublishKeyDef& def : kPublishKeys) {
    valid.emplace_back(def.name);
    if (!SameTextNoCase(key, def.name)) continue;
    PublishSection& publish = project_.publish;
    // Each entry has exactly one pointer set, so the first set pointer decides the kind of key.
    if (def.yes_no) return Bool(key, value, publish.*def.yes_no);
    if (def.number) {
      // A share may be written with its "%".
      const bool percent = def.number == &PublishSection::rollout_percent;
      // E.g. "30 %" becomes "30"; other numbers must not carry a "%".
      const std::string number =
          percent && value.ends_with('%') ? Trim(value.substr(0, value.size() - 1)) : value;
      const auto n = ParseInRange(number, def.low, def.high);
      if (!n)
        return BadValue(key, value.empty() ? "(empty)" : value,
                        "a whole number from " + std::to_string(def.low) + " to " + std::to_string(def.high) +
                            (percent ? ", the percentage of installations (30%)" : ""));
      publish.*def.number = *n;
      return true;
    }
    // An INI value is one line; the agent reads at most 10240 characters.
    if (value.size() > 10240) return Fail(key + " is longer than the 10240 characters an agent reads");
    publish.*def.text = value;
    return true;
  }
  return Fail("unknown key " + key + " in [publish] (" + DidYouMean(CloseMatches(key, valid)) +
              "valid: " + JoinWords(valid) + ")");
}

// The keys of the ".original" file a publisher may give, by the section the
// agent reads them from; VersionOriginal comes from [publish] version.
struct OriginalKeyDef {
  const char* key;
  const char* section;
  bool number;
};
constexpr OriginalKeyDef kOriginalKeys[] = {
    {"ProbeSecondsInterval", "OriginalSetup", true},
    {"ReAskSecondsInterval", "OriginalSetup", true},
    {"ProgramName", "OriginalSetup", false},
    {"TargetDir", "Directories", false},
    {"SharedDir", "Directories", false},
    {"AuxiliaryDir", "Directories", false},
    {"StartUpLink", "UnInstall", false},
    {"CheckforNewUpdateLink", "UnInstall", false},
    {"FontName", "MsgBox", false},
    {"FontSize", "MsgBox", true},
    {"CharSet", "MsgBox", true},
    {"BtnText", "MsgBox", false},
    {"Error", "MsgBox", false},
    {"Confirm", "MsgBox", false},
    {"Attention", "MsgBox", false},
};
// The agent's message texts s2 ... s36 go to [AutoUpdate].
constexpr int kFirstAgentText = 2;
constexpr int kLastAgentText = 36;

bool Parser::OriginalKeyValue(const std::string& key, const std::string& value) {
  if (SameTextNoCase(key, "VersionOriginal"))
    return Fail("VersionOriginal comes from [publish] version, the release's one version: remove it here");
  if (value.find_first_of("\r\n") != std::string::npos) return Fail(key + " holds a line break");
  // E.g. "s12" gives 12; keys that do not start with s, or have no number after it, give 0, which
  // is outside the range.
  const int64_t text_number =
      key.size() > 1 && (key[0] == 's' || key[0] == 'S') ? ParseInt64(key.substr(1)).value_or(0) : 0;
  // The text after s must equal the number written back, so "s012" is not taken as s12; it falls
  // through to the table and is reported as unknown.
  if (text_number >= kFirstAgentText && text_number <= kLastAgentText &&
      key.substr(1) == std::to_string(text_number)) {
    project_.original.push_back({"AutoUpdate", key, value, line_});
    return true;
  }
  std::vector<std::string> valid;
  for (const OriginalKeyDef& def : kOriginalKeys) {
    valid.emplace_back(def.key);
    if (!SameTextNoCase(key, def.key)) continue;
    if (def.number && !ParseInt64(value))
      return BadValue(key, value.empty() ? "(empty)" : value, "a whole number");
    // The table's spelling of the key is stored, whatever case the file used, whereas agent texts
    // keep the key as written.
    project_.original.push_back({def.section, def.key, value, line_});
    return true;
  }
  valid.emplace_back("s2 ... s36");
  return Fail("unknown key " + key + " in [original] (" + DidYouMean(CloseMatches(key, valid)) +
              "valid: " + JoinWords(valid) + "; docs/agent.md)");
}

bool Parser::LanguageKey(const std::string& key, const std::string& value) {
  // The language block separates with bytes 1 and 2, and "=" ends a key.
  if (key.find_first_of("\x01\x02=") != std::string::npos ||
      value.find_first_of("\x01\x02") != std::string::npos)
    return Fail("a language key or text holds a separator byte");
  // Duplicates are found regardless of case, within the section.
  const auto [first, added] = language_key_lines_.emplace(UpperCaseAscii(key), line_);
  if (!added)
    return Fail(key + " is given twice in [language " + language_->name + "] (first at line " +
                std::to_string(first->second) + ")");
  if (SameTextNoCase(key, "Charset") && !ParseInRange(value, 0, 255))
    return BadValue(key, value, "a whole number from 0 to 255: 0 Western, 177 Hebrew, 178 Arabic ...");
  if (SameTextNoCase(key, "FontSize") && !ParseInRange(value, 1, 72))
    return BadValue(key, value, "a whole number of points from 1 to 72");
  // An unknown key only warns; it is still stored.
  if (!IsLanguageKey(key)) {
    const auto matches = CloseMatches(key, LanguageKeys());
    Warn(line_, "the stub never looks up the key " + key + " (" + DidYouMean(matches) +
                    "keys: " + JoinWords(LanguageKeys()) + ")");
  }
  language_->entries.emplace_back(key, value);
  entry_lines_.back().push_back(line_);
  return true;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Every text in the code page it is shown in: the language sections' texts
// in their Charset's, the list items in the package's.
bool Parser::ConvertTexts() {
  // ASCII text is kept unchanged; other text must be UTF-8 that fits the code page, and line_ is
  // set so that a failure names the text's line.
  const auto convert = [&](std::string& text, int line, const std::string& what, uint16_t code_page,
                           const std::string& why) {
    if (IsAscii(text)) return true;
    line_ = line;
    if (!Utf8ToUtf16(text))
      return Fail(what +
                  " is not UTF-8 text: save the project as UTF-8 (with or without a byte-order mark) or as "
                  "UTF-16 with one");
    auto converted = Utf8ToCodePage(text, code_page);
    if (!converted)
      return Fail(what + " holds " + FirstUnfitCharacter(text, code_page) + ", which code page " +
                  std::to_string(code_page) + " cannot hold (" + why + ")");
    text = std::move(*converted);
    return true;
  };
  for (size_t number = 0; number < project_.languages.size(); ++number) {
    LanguageSection& section = project_.languages[number];
    // Without a Charset the default of 1 is used; the table does not list it, so the package's
    // code page applies.
    int charset = 1;
    for (const auto& [key, value] : section.entries)
      if (SameTextNoCase(key, "Charset")) charset = static_cast<int>(ParseInt64(value).value_or(1));
    const uint16_t code_page = CodePageOfCharset(charset, project_.code_page);
    const std::string why =
        charset == 1 ? "the package's code_page, as [language " + section.name + "] gives no Charset"
                     : "the code page of Charset = " + std::to_string(charset) + " in [language " +
                           section.name + "]; e.g. 204 for Cyrillic, 238 for Central European, 0 for Western";
    for (size_t i = 0; i < section.entries.size(); ++i) {
      auto& [key, value] = section.entries[i];
      if (!convert(value, entry_lines_[number][i], key, code_page, why)) return false;
    }
  }
  struct ListItem {
    const char* section;
    const char* key;
    std::string& value;
  };
  // Only items the file gives are converted, and the references write the converted text back into
  // project_.
  const ListItem items[] = {{"agent", "UpdateURL", project_.update_url},
                            {"agent", "InfoFileName", project_.info_file_name},
                            {"agent", "AgentExeName", project_.agent_exe_name},
                            {"web", "URL", project_.web_url},
                            {"web", "SetupFileName", project_.web_setup_file_name}};
  for (const ListItem& item : items) {
    const auto found = project_.key_lines.find(LowerAscii(std::string(item.section) + "." + item.key));
    if (found == project_.key_lines.end()) continue;
    if (!convert(item.value, found->second, item.key, project_.code_page,
                 "the package's code_page = " + std::to_string(project_.code_page) + ", of the list items"))
      return false;
  }
  for (OriginalKey& item : project_.original)
    if (!convert(
            item.value, item.line, item.key, project_.code_page,
            "the package's code_page = " + std::to_string(project_.code_page) + ", of the .original file"))
      return false;
  line_ = 0;
  return true;
}

// An agent that cannot work: no list, missing items, or plain http:// with
// nothing but the token to vouch for an update.
void Parser::WarnOfAgent() {
  if (!project_.create_agent && !project_.agent_mode) return;
  if (!project_.has_agent_list) {
    Warn(project_.LineOf("package.create_agent").empty() ? 0 : project_.key_lines["package.create_agent"],
         "create_agent = yes, but there is no [agent] section: the agent copy has no update address, INFO "
         "file or "
         "token, and does nothing");
    return;
  }
  struct Item {
    const char* key;
    const std::string& value;
    const char* why;
  };
  const Item items[] = {
      {"UpdateURL", project_.update_url, "the agent has nowhere to look for updates"},
      {"InfoFileName", project_.info_file_name, "the agent fetches no INFO file and finds no .original file"},
      {"AgentExeName", project_.agent_exe_name, "the setup cannot name the agent copy"},
      {"ProductToken", project_.product_token,
       "the agent refuses every update, since no setup carries its token"},
  };
  const int agent_line = section_lines_.contains("AGENT") ? section_lines_["AGENT"] : 0;
  for (const Item& item : items)
    if (item.value.empty()) Warn(agent_line, std::string("[agent] has no ") + item.key + ": " + item.why);
  if (SameTextNoCase(project_.update_url.substr(0, 7), "http://") && project_.release_keys.empty())
    Warn(project_.key_lines["agent.updateurl"],
         "UpdateURL is plain http:// and the agents carry no release keys: anyone on the network path can "
         "make them "
         "run a setup of their own, as administrator; add release_keys (docs/signing.md) or use https://");
}

bool Parser::Finish() {
  // Checked before any text is converted, and reported at the solid key's line.
  if (project_.solid && !project_.lzma) {
    line_ = project_.key_lines["package.solid"];
    return Fail("solid = yes needs compression = lzma (zlib entries are compressed one by one)");
  }
  if (!ConvertTexts()) return false;
  WarnOfAgent();
  // A web setup needs no engine key; every other package does.
  if (!project_.web_setup && !project_.key_lines.contains("package.engine"))
    return Fail(
        "[package] has no engine key: name the setup engine among the files, e.g. engine = Engine.exe");
  if (project_.languages.empty())
    Warn(0,
         "no [language NAME] section: the setup shows the stub's built-in English texts "
         "(its title \"Dunvex Installation Suite\")");
  // With a single language section, a name the stub does not know only warns, because that section
  // is shown to everyone; with several sections it fails.
  const bool single = project_.languages.size() == 1;
  for (const LanguageSection& section : project_.languages) {
    if (IsSelectableLanguageName(section.name)) continue;
    const auto matches = CloseMatches(section.name, SelectableLanguageNames());
    const std::string names =
        matches.empty() ? "names: " + JoinWords(SelectableLanguageNames()) : DidYouMean(matches);
    if (single) {
      Warn(section.line, "no user's language is called " + Quoted(section.name) +
                             "; as the only section it is shown to every user (" + names + ")");
      continue;
    }
    line_ = section.line;
    return Fail("no user's language is called " + Quoted(section.name) +
                ", so the stub never chooses this section (" +
                (matches.empty() ? names : DidYouMean(matches) + "names: docs/project-format.md") + ")");
  }
  return true;
}

}  // namespace

// The first character of a UTF-8 text that the code page cannot hold, as
// "\"ł\" (U+0142)"; empty when the text is not UTF-8 at all.
std::string FirstUnfitCharacter(const std::string& text, uint16_t code_page) {
  size_t i = 0;
  while (i < text.size()) {
    // A character is its lead byte plus the continuation bytes (10xxxxxx) after it, and each
    // character is tried alone.
    size_t length = 1;
    while (i + length < text.size() && (static_cast<uint8_t>(text[i + length]) & 0xC0) == 0x80) ++length;
    const std::string character = text.substr(i, length);
    if (!Utf8ToCodePage(character, code_page)) {
      const auto utf16 = Utf8ToUtf16(character);
      // Text that is not UTF-8 gives an empty result.
      if (!utf16 || utf16->empty()) return "";
      uint32_t code = (*utf16)[0];
      // A surrogate pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (utf16->size() == 2) code = 0x10000 + ((code - 0xD800) << 10) + ((*utf16)[1] - 0xDC00);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", code);
      return "\"" + character + "\" (" + hex + ")";
    }
    i += length;
  }
  return "";
}

// The GDI character sets and their ANSI code pages.
uint16_t CodePageOfCharset(int charset, uint16_t package_code_page) {
  struct CharsetPage {
    int charset;
    uint16_t code_page;
  };
  constexpr CharsetPage kPages[] = {{0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},
                                    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
                                    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}};
  // E.g. charset 204 gives 1251; a charset not in the table, such as 1, falls back to the
  // package's code page.
  for (const CharsetPage& page : kPages)
    if (page.charset == charset) return page.code_page;
  return package_code_page;
}

std::string Project::LineOf(const std::string& section_key) const {
  const auto found = key_lines.find(section_key);
  return found == key_lines.end() || found->second == 0 ? "" : "line " + std::to_string(found->second) + ": ";
}

Result<ProjectSetting> ParseProjectSetting(std::string_view text) {
  const size_t equals = text.find('=');
  // The last dot before '=' splits the section from the key, so a section may hold dots: "language
  // en.us.Title=Hi" gives section "language en.us" and key "Title". Without an '=' no dot is
  // looked for, and the setting is refused.
  const size_t dot = equals == std::string_view::npos ? equals : text.substr(0, equals).rfind('.');
  ProjectSetting setting;
  if (dot != std::string_view::npos) {
    setting.section = Trim(text.substr(0, dot));
    setting.key = Trim(text.substr(dot + 1, equals - dot - 1));
    // The value may be empty.
    setting.value = Trim(text.substr(equals + 1));
  }
  if (setting.section.empty() || setting.key.empty())
    return UsageError("-D and --set take section.key=value, e.g. -D publish.version=3, not " +
                      std::string(text));
  // written keeps the text as given, for use in messages.
  setting.written = std::string(text);
  return setting;
}

Result<Project> ParseProject(const std::string& text, std::vector<std::string>* warnings,
                             const std::vector<ProjectSetting>& settings) {
  Parser parser(warnings, settings);
  std::string error;
  auto project = parser.Parse(text, error);
  if (!project) return InputError(error);
  return std::move(*project);
}

bool IsKnownCodePage(int code_page) {
  return std::find(std::begin(kKnownCodePages), std::end(kKnownCodePages), code_page) !=
         std::end(kKnownCodePages);
}

std::string KnownCodePagesText() {
  std::vector<std::string> numbers;
  for (int code_page : kKnownCodePages) numbers.push_back(std::to_string(code_page));
  return "a Windows code page: " + JoinWords(numbers);
}

}  // namespace pack
