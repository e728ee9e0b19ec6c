// Parsing the project description. Every message names the line and, for a
// bad value, what is valid.
#include "project.h"

#include <algorithm>

#include "choices.h"
#include "language_check.h"
#include "unicode_text.h"
#include "util/string_ops.h"

namespace pack {
namespace {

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
constexpr FlagName kFlagNames[] = {
    {"AlwaysConfirmTemp", 0x01}, {"DiskSpanRelaunch", 0x04}, {"ShowBusyBar", 0x08}, {"AgentLog", 0x10}};

// The keys of [agent], [web] and [branding]: texts kept as written.
struct TextKeyDef {
  const char* section;
  const char* name;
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
    {"BRANDING", "icon", [](Project& p) -> std::string& { return p.branding.icon; }},
    {"BRANDING", "product_name", [](Project& p) -> std::string& { return p.branding.product_name; }},
    {"BRANDING", "company", [](Project& p) -> std::string& { return p.branding.company; }},
    {"BRANDING", "version", [](Project& p) -> std::string& { return p.branding.version; }},
    {"BRANDING", "description", [](Project& p) -> std::string& { return p.branding.description; }},
    {"BRANDING", "copyright", [](Project& p) -> std::string& { return p.branding.copyright; }},
};

// The keys of [publish]: texts, yes/no switches and numbers.
struct PublishKeyDef {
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
};

std::vector<std::string> FlagWords() {
  std::vector<std::string> words;
  for (const FlagName& flag : kFlagNames) words.emplace_back(flag.name);
  return words;
}

std::optional<bool> ParseBool(const std::string& value) {
  const std::string v = UpperCaseAscii(value);
  if (v == "1" || v == "YES" || v == "TRUE" || v == "ON") return true;
  if (v == "0" || v == "NO" || v == "FALSE" || v == "OFF" || v.empty()) return false;
  return std::nullopt;
}

std::optional<int64_t> ParseInRange(const std::string& value, int64_t low, int64_t high) {
  const auto n = ParseInt64(value);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// "1.2.3.4": one to four numbers of 16 bits.
std::optional<std::array<uint16_t, 4>> ParseVersion(const std::string& value) {
  std::array<uint16_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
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

std::string DidYouMean(const std::vector<std::string>& matches) {
  return matches.empty() ? "" : "did you mean " + JoinWords(matches, " or ") + "? ";
}

class Parser {
 public:
  explicit Parser(std::vector<std::string>* warnings) : warnings_(warnings) {}

  std::optional<Project> Parse(const std::string& text, std::string& error);

 private:
  bool Fail(const std::string& why) {
    error_ = (line_ > 0 ? "line " + std::to_string(line_) + ": " : "") + why;
    return false;
  }
  bool BadValue(const std::string& key, const std::string& value, const std::string& valid) {
    return Fail("bad value for " + key + ": " + value + " (valid: " + valid + ")");
  }
  void Warn(int line, const std::string& why) {
    if (warnings_) warnings_->push_back((line > 0 ? "line " + std::to_string(line) + ": " : "") + why);
  }
  bool Header(const std::string& line);
  bool KeyValue(const std::string& key, const std::string& value);
  bool PackageKey(const std::string& k, const std::string& key, const std::string& value);
  bool TextKey(const std::string& key, const std::string& value);
  bool LanguageKey(const std::string& key, const std::string& value);
  bool PublishKey(const std::string& key, const std::string& value);
  bool Bool(const std::string& key, const std::string& value, bool& target) {
    const auto b = ParseBool(value);
    if (!b) return BadValue(key, value, "yes or no");
    target = *b;
    return true;
  }
  bool Flags(const std::string& key, const std::string& value);
  bool Finish();

  std::vector<std::string>* warnings_;
  Project project_;
  std::string error_;
  int line_ = 0;
  std::string section_;  // upper case: PACKAGE, AGENT, WEB, BRANDING, LANGUAGE
  LanguageSection* language_ = nullptr;
  std::map<std::string, int> section_lines_;  // upper-case header text -> line
  std::map<std::string, int> language_key_lines_;
};

std::optional<Project> Parser::Parse(const std::string& text, std::string& error) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    const std::string line = Trim(std::string_view(text).substr(start, stop - start));
    start = stop + 1;
    ++line_;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    bool ok = true;
    if (line.front() == '[') {
      ok = Header(line);
    } else {
      const size_t equals = line.find('=');
      if (equals == std::string::npos)
        ok = Fail("expected key = value");
      else
        ok = KeyValue(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    if (!ok) {
      error = error_;
      return std::nullopt;
    }
  }
  line_ = 0;
  if (!Finish()) {
    error = error_;
    return std::nullopt;
  }
  return std::move(project_);
}

bool Parser::Header(const std::string& line) {
  if (line.back() != ']') return Fail("section header without ']'");
  const std::string name = Trim(line.substr(1, line.size() - 2));
  const std::string upper = UpperCaseAscii(name);
  language_ = nullptr;
  language_key_lines_.clear();
  std::string unique = upper;
  if (upper.starts_with("LANGUAGE ")) {
    const std::string language = Trim(name.substr(9));
    unique = "LANGUAGE " + UpperCaseAscii(language);
    section_ = "LANGUAGE";
    project_.languages.push_back({language, {}, line_});
    language_ = &project_.languages.back();
  } else if (upper == "PACKAGE" || upper == "AGENT" || upper == "WEB" || upper == "BRANDING" ||
             upper == "PUBLISH") {
    section_ = upper;
    if (upper == "AGENT") project_.has_agent_list = true;
    if (upper == "WEB") project_.has_web_list = true;
    if (upper == "PUBLISH") project_.publish.present = true;
  } else {
    return Fail("unknown section [" + name +
                "] (valid: [package] [agent] [web] [branding] [publish] [language NAME])");
  }
  const auto [first, added] = section_lines_.emplace(unique, line_);
  if (!added)
    return Fail("[" + name + "] is given twice (first at line " + std::to_string(first->second) +
                "): write each section once");
  return true;
}

bool Parser::KeyValue(const std::string& key, const std::string& value) {
  if (section_.empty()) return Fail("key outside a section");
  if (language_) return LanguageKey(key, value);
  const std::string k = UpperCaseAscii(key);
  const std::string section_key = LowerAscii(section_ + "." + k);
  const auto [first, added] = project_.key_lines.emplace(section_key, line_);
  if (!added)
    return Fail(key + " is given twice in [" + LowerAscii(section_) + "] (first at line " +
                std::to_string(first->second) + ")");
  if (section_ == "PACKAGE") return PackageKey(k, key, value);
  if (section_ == "PUBLISH") return PublishKey(key, value);
  return TextKey(key, value);
}

bool Parser::Flags(const std::string& key, const std::string& value) {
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
    project_.compress = v != "STORED";
    project_.lzma = v == "LZMA";
  } else if (k == "SOLID") {
    return Bool(key, value, project_.solid);
  } else if (k == "DICTIONARY") {
    const auto n = ParseInRange(value, 1, kMaxDictionaryMiB);
    if (!n)
      return BadValue(key, value, "a whole number of MiB from 1 to " + std::to_string(kMaxDictionaryMiB));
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
    const auto n = ParseInRange(value, 0, INT64_MAX);
    if (!n) return BadValue(key, value, "0 for one file, or the most bytes of a part");
    project_.part_size = static_cast<uint64_t>(*n);
  } else if (k == "FLAGS") {
    return Flags(key, value);
  } else if (k == "CODE_PAGE") {
    const auto n = ParseInRange(value, 0, 0xFFFF);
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
  } else {
    return Fail("unknown key " + key +
                " in [package] (valid: files engine engine_arguments compression level solid dictionary "
                "entry_size part_size flags code_page web_setup confirm_download create_agent agent_mode "
                "checksum)");
  }
  return true;
}

bool Parser::TextKey(const std::string& key, const std::string& value) {
  if (section_ == "BRANDING" && !Utf8ToUtf16(value)) return Fail(key + " is not UTF-8 text");
  if (section_ != "BRANDING" && value.find('|') != std::string::npos)
    return Fail("list items cannot hold '|'");
  std::vector<std::string> valid;
  for (const TextKeyDef& def : kTextKeys) {
    if (section_ != def.section) continue;
    valid.emplace_back(def.name);
    if (!SameTextNoCase(key, def.name)) continue;
    if (SameTextNoCase(key, "SetupSize") && !value.empty() && !ParseInRange(value, 0, INT64_MAX))
      return BadValue(key, value, "the full setup file's size in bytes, a whole number");
    if (SameTextNoCase(key, "version")) {
      const auto numbers = ParseVersion(value);
      if (!numbers)
        return BadValue(key, value, "one to four numbers from 0 to 65535 with dots, e.g. 1.2.0.0");
      project_.branding.version_numbers = *numbers;
    }
    def.field(project_) = value;
    return true;
  }
  return Fail("unknown key " + key + " in [" + LowerAscii(section_) + "] (valid: " + JoinWords(valid) + ")");
}

bool Parser::PublishKey(const std::string& key, const std::string& value) {
  std::vector<std::string> valid;
  for (const PublishKeyDef& def : kPublishKeys) {
    valid.emplace_back(def.name);
    if (!SameTextNoCase(key, def.name)) continue;
    PublishSection& publish = project_.publish;
    if (def.yes_no) return Bool(key, value, publish.*def.yes_no);
    if (def.number) {
      const auto n = ParseInRange(value, def.low, def.high);
      if (!n)
        return BadValue(key, value.empty() ? "(empty)" : value,
                        "a whole number from " + std::to_string(def.low) + " to " + std::to_string(def.high));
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

bool Parser::LanguageKey(const std::string& key, const std::string& value) {
  // The language block separates with bytes 1 and 2, and "=" ends a key.
  if (key.find_first_of("\x01\x02=") != std::string::npos ||
      value.find_first_of("\x01\x02") != std::string::npos)
    return Fail("a language key or text holds a separator byte");
  const auto [first, added] = language_key_lines_.emplace(UpperCaseAscii(key), line_);
  if (!added)
    return Fail(key + " is given twice in [language " + language_->name + "] (first at line " +
                std::to_string(first->second) + ")");
  if (SameTextNoCase(key, "Charset") && !ParseInRange(value, 0, 255))
    return BadValue(key, value, "a whole number from 0 to 255: 0 Western, 177 Hebrew, 178 Arabic ...");
  if (SameTextNoCase(key, "FontSize") && !ParseInRange(value, 1, 72))
    return BadValue(key, value, "a whole number of points from 1 to 72");
  if (!IsLanguageKey(key)) {
    const auto matches = CloseMatches(key, LanguageKeys());
    Warn(line_, "the stub never looks up the key " + key + " (" + DidYouMean(matches) +
                    "keys: " + JoinWords(LanguageKeys()) + ")");
  }
  language_->entries.emplace_back(key, value);
  return true;
}

bool Parser::Finish() {
  if (project_.solid && !project_.lzma) {
    line_ = project_.key_lines["package.solid"];
    return Fail("solid = yes needs compression = lzma (zlib entries are compressed one by one)");
  }
  if (!project_.web_setup && !project_.key_lines.contains("package.engine"))
    return Fail(
        "[package] has no engine key: name the setup engine among the files, e.g. engine = Engine.exe");
  if (project_.languages.empty())
    Warn(0,
         "no [language NAME] section: the setup shows the stub's built-in English texts "
         "(its title \"Dunvex Installation Suite\")");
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

std::string Project::LineOf(const std::string& section_key) const {
  const auto found = key_lines.find(section_key);
  return found == key_lines.end() ? "" : "line " + std::to_string(found->second) + ": ";
}

std::optional<Project> ParseProject(const std::string& text, std::string& error,
                                    std::vector<std::string>* warnings) {
  Parser parser(warnings);
  return parser.Parse(text, error);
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
