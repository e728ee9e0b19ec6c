// Writing a publication: the checks with the agent's rules, the INFO and
// INFORM texts, and the files, the INFO file last so that a folder never
// announces a setup that is not there yet.
#include "publication.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "agent/channel_rules.h"
#include "agent/check_rules.h"
#include "agent/release_notes.h"
#include "agent/rollout_rules.h"
#include "agent/settings_rules.h"
#include "agent/update_texts.h"
#include "choices.h"
#include "env/placeholder_expansion.h"
#include "file_io.h"
#include "ini_text.h"
#include "output_file.h"
#include "package/file_info.h"
#include "package/release_signature.h"
#include "project_file.h"
#include "release_crypto.h"
#include "release_options.h"
#include "scramble_encode.h"
#include "unicode_text.h"
#include "util/path_ops.h"
#include "util/scrambled.h"
#include "util/string_ops.h"
#include "util/text_format.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// Upper bound when reading the notice file given with --inform.
constexpr int64_t kMaxNoticeBytes = 16 << 20;
// A notes file is read whole; the INFO file holds at most 10240 characters
// of it.
constexpr int64_t kMaxNotesFileBytes = 1 << 20;
// An INFO file is a short settings file.
constexpr int64_t kMaxInfoFileBytes = 1 << 20;

// Pairs the short name a project may write with the exact text the agent compares.
struct ShutDownName {
  std::string_view name;
  std::string_view text;
};
// The one table that ShutDownMethodText looks names up in and that CheckPublishSection lists in
// its message.
constexpr ShutDownName kShutDownNames[] = {{"message_box", kShutDownByMessageBox},
                                           {"close", kShutDownByClose},
                                           {"quit", kShutDownByQuit},
                                           {"terminate", kShutDownByTerminate},
                                           {"none", kShutDownNone}};

// The system as the check of placeholders sees it: every name and folder
// has a value, so what the expansion leaves is a placeholder it does not
// know.
class KnownValues : public SystemValues {
 public:
  // Every name and folder gets a value with no '<' in it, so a '<' left after expansion comes from
  // the written text.
  std::string Name(SystemName) override { return "name"; }
  std::string Folder(SystemFolder) override { return "C:\\Folder"; }
  // A fixed time keeps the check of date placeholders independent of the clock.
  LocalDateTime Now() override {
    LocalDateTime now;
    now.parts = DateTimeParts{2024, 1, 2, 3, 4, 5};
    now.month_name = "January";
    return now;
  }
  // Paths come back unchanged, so the expansion sees no real file system.
  std::string FullPath(const std::string& path) override { return path; }
};

// The INFO file writes its switches as 1 or 0.
std::string YesNo(bool value) { return value ? "1" : "0"; }

// The key is looked up as "publish." plus the key, so it must be given in lower case to match
// key_lines. A key that was not written gives a message without a line number.
PackError Fail(const Project& project, const std::string& key, const std::string& why) {
  return InputError(project.LineOf("publish." + key) + why);
}

// OutputFile is created, written and committed in that order. The path and size are recorded only
// after a successful commit, at the same index in both lists.
Status WriteWhole(const fs::path& path, std::string_view data, PublishResult& result) {
  OutputFile out(path);
  Status status = out.Create();
  if (status) status = out.Write(data.data(), data.size());
  if (status) status = out.Commit();
  if (!status) return status;
  result.written.push_back(path);
  result.written_sizes.push_back(data.size());
  return Ok();
}

// Copies the setup through a fixed buffer; returns its size.
Result<uint64_t> CopySetup(const fs::path& from, const fs::path& to, PublishResult& result) {
  std::error_code ec;
  // If the setup already lies at its place in the folder, nothing is copied and only its size is
  // read and recorded. When the target does not exist yet, equivalent reports an error code and
  // returns false, so the copy goes ahead.
  if (fs::equivalent(from, to, ec)) {
    const uint64_t size = fs::file_size(to, ec);
    if (ec) return InputError("cannot read " + ShownPath(to) + ": " + ec.message());
    result.written.push_back(to);
    result.written_sizes.push_back(size);
    return size;
  }
  File in = OpenFile(from, "rb");
  if (!in) return InputError("cannot read " + ShownPath(from) + ": " + LastErrorReason());
  OutputFile out(to);
  if (Status created = out.Create(); !created) return created.error();
  // A 64 KiB buffer, so a setup of any size is copied in fixed memory.
  char buffer[65536];
  size_t n = 0;
  // fread returns 0 at the end of the file and also on an error, so the ferror check after the
  // loop tells the two apart.
  while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
    if (Status written = out.Write(buffer, n); !written) return written.error();
  if (std::ferror(in.get())) return InputError("cannot read " + ShownPath(from) + ": " + LastErrorReason());
  // The size is the count of bytes written to the copy, taken before the commit.
  const uint64_t size = out.Size();
  if (Status committed = out.Commit(); !committed) return committed.error();
  result.written.push_back(to);
  result.written_sizes.push_back(size);
  return size;
}

// A stamp that differs from every earlier publication: the clock's seconds
// since 1970, above the stamp of every INFO file the folder holds already,
// of any channel (an installation of a channel reads the stable file too,
// and two releases of one stamp would be one to it).
int32_t NextStamp(const fs::path& folder, const std::string& stable_info_name) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Kept to 31 bits, so the stamp fits a positive int32.
  int64_t stamp = seconds & 0x7FFFFFFF;
  const fs::path stable = fs::u8path(stable_info_name);
  // A stable name "App.info" matches itself and any name "App.*.info", e.g. "App.beta.info".
  const std::string stem = stable.stem().string() + ".";
  const std::string extension = stable.extension().string();
  std::error_code ec;
  for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::string name = entry->path().filename().string();
    if (name != stable_info_name && !(name.starts_with(stem) && name.ends_with(extension))) continue;
    // Unreadable files and files without a Stamp are skipped (the default 0 is below any clock
    // stamp).
    if (const auto old = ReadWholeFile(entry->path(), kMaxInfoFileBytes)) {
      const int64_t previous = IniText(*old).ReadInt64("NewSetup", "Stamp", 0);
      // Example: with the clock at 1000 and stamps 1000 and 1005 in the folder, the result is 1006
      // in either reading order. A stamp already at the 31-bit maximum is not raised past it.
      if (previous >= stamp && previous < 0x7FFFFFFF) stamp = previous + 1;
    }
  }
  return static_cast<int32_t>(stamp);
}

std::string WithoutTrailingSeparator(std::string text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

Status CheckFileName(const Project& project, const std::string& key, const std::string& name) {
  // The plain-name rule is IsPlainFileName's; the message only says what it refuses.
  if (IsPlainFileName(name)) return Ok();
  return Fail(project, key, "the agent takes only a plain file name (no folder, no device name): " + name);
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The signing key, checked against the keys the agents carry; nullopt when
// the release goes unsigned (with a warning why that is weak).
Result<std::optional<PrivateKey>> SigningKey(const PublishRequest& request, const std::string& download_url,
                                             PublishResult& result) {
  const Project& project = request.project;
  // --key overrides [publish] key.
  const std::string key_path = request.key_path.empty() ? project.publish.key : request.key_path;
  auto carried = LoadReleaseKeys(project);
  if (!carried) return carried.error();
  std::vector<std::string> fingerprints;
  // The fingerprints are used only to name the carried keys in the error message.
  for (const release::RawKey& key : *carried) fingerprints.push_back(release::Fingerprint(key, Sha256));
  // Without a key: the release is refused when the agents carry keys; otherwise it goes out
  // unsigned with a warning.
  if (key_path.empty()) {
    if (!carried->empty())
      return InputError(
          project.LineOf("agent.release_keys") +
          "the agents carry release keys ([agent] release_keys) and refuse an unsigned release: "
          "sign it with --key NAME.key or [publish] key = NAME.key");
    // The first seven characters are compared without case; substr copes with a shorter URL.
    if (SameTextNoCase(download_url.substr(0, 7), "http://"))
      result.warnings.push_back(
          "the release is not signed and the agents fetch it over plain http:// (" + download_url +
          "): anyone on the network path can hand them a setup of their own, which they run with "
          "administrator "
          "rights, since only the product token vouches for it; sign releases ([agent] release_keys, --key: "
          "docs/signing.md) or serve them over https://");
    else
      result.warnings.push_back(
          "the release is not signed: only the product token vouches for the update, and anyone can build a "
          "setup "
          "that carries it (docs/signing.md)");
    // An empty optional means "unsigned", which is not an error.
    return std::optional<PrivateKey>();
  }
  auto file = LoadKeyFile(key_path);
  if (!file) return InputError(project.LineOf("publish.key") + file.error().message);
  // A file holding only a public key cannot sign.
  if (!file->has_private)
    return InputError(project.LineOf("publish.key") + key_path +
                      " is a public key: sign with the private key from dunvex-pack keygen (NAME.key)");
  const std::string fingerprint = release::Fingerprint(file->key.public_key, Sha256);
  // Signing still happens when the agents carry no keys, but the warning says that it proves
  // nothing to them.
  if (carried->empty()) {
    result.warnings.push_back(
        "the agents of this project carry no release keys ([agent] release_keys), so they "
        "do not check the signature (docs/signing.md)");
  } else if (std::find(carried->begin(), carried->end(), file->key.public_key) == carried->end()) {
    return InputError(
        project.LineOf("agent.release_keys") + "the key " + key_path + " (" + fingerprint +
        ") is not among [agent] release_keys, so the agents would refuse the release (they carry " +
        JoinWords(fingerprints, ", ") + ")");
  }
  // Stored for the signature trailers that Signed appends.
  result.key_fingerprint = fingerprint;
  return std::optional<PrivateKey>(file->key);
}

// The text with its signature trailer.
Result<std::string> Signed(std::string_view text, const PrivateKey& key, const std::string& fingerprint) {
  // The signature covers the bytes of release::SignedText, and those same bytes are returned with
  // the trailer after them.
  const std::string signed_text = release::SignedText(text);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(signed_text.data()),
                                       signed_text.size());
  auto signature = SignMessage(key, bytes);
  if (!signature) return signature.error();
  // A signature checked right away: a key file that does not match itself
  // (its public half altered) must not reach the agents.
  if (!VerifyMessage(key.public_key, bytes, *signature))
    return InputError(
        "the signature just made does not verify: the key file's public half does not belong to "
        "its private key");
  return signed_text + release::SignatureTrailer(fingerprint, *signature);
}

// The notes file as the INFO file's value, in the code page of the agent's
// boxes (the charset of [original] CharSet, else the agent's default).
Result<std::string> ReleaseNotesValue(const Project& project, std::vector<std::string>& warnings) {
  const PublishSection& publish = project.publish;
  auto bytes = ReadWholeFile(fs::u8path(publish.release_notes), kMaxNotesFileBytes);
  if (!bytes) return Fail(project, "release_notes", bytes.error().message);
  auto utf8 = ProjectText(*bytes);
  if (!utf8) return Fail(project, "release_notes", publish.release_notes + ": " + utf8.error().message);
  int64_t charset = 0;
  // Every key named CharSet in [original] is read, in any section, and the last one wins; a value
  // that is not a number counts as 0.
  for (const OriginalKey& key : project.original)
    if (SameTextNoCase(key.key, "CharSet")) charset = ParseInt64(key.value).value_or(0);
  const uint16_t code_page = CodePageOfCharset(static_cast<int>(charset), project.code_page);
  const std::string value = NotesValue(*utf8);
  // The conversion fails both for characters the code page lacks and for text that is not UTF-8;
  // FirstUnfitCharacter tells which, being empty for the second.
  auto text = Utf8ToCodePage(value, code_page);
  if (!text) {
    const std::string unfit = FirstUnfitCharacter(value, code_page);
    return Fail(project, "release_notes",
                publish.release_notes +
                    (unfit.empty() ? " is not UTF-8 text"
                                   : " holds " + unfit + ", which code page " + std::to_string(code_page) +
                                         " of the agent's boxes cannot show ([original] CharSet)"));
  }
  // The limit is checked on the converted text, counted in its bytes.
  if (text->size() > kMaxNotesValue)
    return Fail(project, "release_notes",
                publish.release_notes + " gives " + std::to_string(text->size()) +
                    " characters; the agent reads at most " + std::to_string(kMaxNotesValue) +
                    ": shorten them and give the full notes as release_notes_url");
  // Tags the boxes do not know are only warned about, since they still appear as text.
  if (const std::string tag = ForeignNotesTag(*text); !tag.empty())
    warnings.push_back(publish.release_notes + ": the agent's boxes show " + tag +
                       " as written (their tags: <B>bold</B>, <P> a line break, <T> a tab)");
  // Notes that the boxes cut short draw a warning only when no page of the full notes is given.
  if (BoundReleaseNotes(*text).cut && publish.release_notes_url.empty())
    warnings.push_back(publish.release_notes + ": the agent's boxes show the first " +
                       std::to_string(kNotesMaxLines) + " lines or " + std::to_string(kNotesMaxChars) +
                       " characters of the notes; give release_notes_url, the page of the full notes");
  return std::move(*text);
}

// "publish --halt": the folder's INFO file again, with Halted, signed anew.
Result<PublishResult> Halt(const PublishRequest& request, const std::string& info_name) {
  PublishResult result;
  // The file halted is the INFO file of the chosen channel, in the output folder.
  const fs::path path = fs::u8path(request.output_folder) / fs::u8path(info_name);
  auto content = ReadWholeFile(path, kMaxInfoFileBytes);
  if (!content)
    return InputError("nothing to halt: " + content.error().message +
                      " (--halt stops the release the folder's INFO file announces)");
  // An unsigned file is used as it is; for a signed one only the signed part is kept, so the old
  // trailer is dropped and a new signature is made.
  const release::SignedFile signed_file = release::SplitSignedFile(*content);
  if (signed_file.form == release::SignedForm::kBad)
    return InputError(ShownPath(path) + " has a damaged signature: publish the release anew instead");
  const std::string text =
      signed_file.form == release::SignedForm::kSigned ? std::string(signed_file.signed_bytes) : *content;
  const IniText info(text);
  // CutTo32 narrows the file's values to the 32-bit fields of the result.
  result.version = CutTo32(info.ReadInt64("NewSetup", "VersionNew", 0));
  result.stamp = CutTo32(info.ReadInt64("NewSetup", "Stamp", 0));
  result.inform_mode = info.ReadInt64("General", "AutoInform", 0) == 1;
  const int64_t now = request.now ? *request.now : NowSeconds();
  const Rollout rollout = RolloutOf(info);
  // A release halted before keeps its first halt time, so halting again does not move it.
  result.halted = rollout.halted > 0 ? rollout.halted : now;
  if (rollout.halted > 0)
    result.warnings.push_back("the release was halted already on " + UtcDateText(rollout.halted));
  // How far the rollout had reached at the halt time.
  result.reached = ShareText(RolloutReach(rollout, result.halted));
  // The key is checked as for a publication; the file's own download URL chooses the wording of
  // the warning for an unsigned release.
  auto signing_key = SigningKey(request, info.Read("NewSetup", "DownloadURL_UPDATE", ""), result);
  if (!signing_key) return signing_key.error();
  // Replaces the Halted key in [NewSetup], or adds it.
  std::string halted = WithIniKey(text, "NewSetup", kHaltedKey, std::to_string(result.halted));
  if (const std::optional<PrivateKey>& key = *signing_key) {
    auto signed_text = Signed(halted, *key, result.key_fingerprint);
    if (!signed_text) return signed_text.error();
    halted = std::move(*signed_text);
  }
  // Overwrites the INFO file at the same path.
  if (Status written = WriteWhole(path, halted, result); !written) return written.error();
  return result;
}

}  // namespace

// Missing keys give a start and days of 0, a share of 100 and no halt time, so a file without
// rollout keys reads as a full release at once.
Rollout RolloutOf(const IniText& info) {
  Rollout rollout;
  rollout.start = info.ReadInt64("NewSetup", kRolloutStartKey, 0);
  rollout.days = info.ReadInt64("NewSetup", kRolloutDaysKey, 0);
  rollout.percent = info.ReadInt64("NewSetup", kRolloutPercentKey, 100);
  rollout.halted = info.ReadInt64("NewSetup", kHaltedKey, 0);
  return rollout;
}

Result<std::string> ChannelInfoName(const Project& project, const std::string& channel) {
  // Only the file-name part of InfoFileName is used; an empty channel gives that stable name.
  const std::string name = FileNamePart(project.info_file_name);
  if (channel.empty()) return name;
  if (!ValidChannelName(channel))
    return UsageError("--channel takes a channel name of letters, digits, - and _ (at most " +
                      std::to_string(kMaxChannelLength) + "), e.g. beta; not " + channel);
  return ChannelFileName(name, FollowedChannel("", channel));
}

// Works line by line and keeps every other line's bytes as they are. The first matching key in the
// first matching section is replaced (later duplicates stay); when the key is missing it goes
// right after the first matching header; with no such section, a new section is appended.
std::string WithIniKey(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value) {
  const std::string line = Concat({key, "=", value, "\r\n"});
  std::string out;
  bool in_section = false;
  bool done = false;
  size_t header_end = std::string::npos;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view whole = text.substr(at, end - at);
    // The carriage returns are dropped and the text trimmed only for comparing; out receives the
    // line as written.
    const std::string trimmed = Trim(ReplaceStr(whole, "\r", ""));
    at = end;
    if (trimmed.starts_with('[')) {
      // A header without ']' ends the section, since it matches no name.
      in_section =
          trimmed.ends_with(']') && SameTextNoCase(Trim(trimmed.substr(1, trimmed.size() - 2)), section);
      out += whole;
      // Only the first matching header is recorded as the place to insert.
      if (in_section && header_end == std::string::npos) header_end = out.size();
      continue;
    }
    const size_t equals = trimmed.find('=');
    if (!done && in_section && equals != std::string::npos &&
        SameTextNoCase(Trim(trimmed.substr(0, equals)), key)) {
      out += line;
      done = true;
      continue;
    }
    out += whole;
  }
  if (done) return out;
  if (header_end != std::string::npos)
    return out.insert(header_end, out[header_end - 1] == '\n' ? line : "\r\n" + line);
  // Example: "[General]\r\nA=1" becomes "[General]\r\nA=1\r\n\r\n[NewSetup]\r\nHalted=5\r\n", with
  // the missing line end and a blank line added before the new section.
  if (!out.empty() && !out.ends_with('\n')) out += "\r\n";
  return Concat({out, out.empty() ? "" : "\r\n", "[", section, "]\r\n", line});
}

std::string UtcDateText(int64_t unix_seconds) {
  // The stub's clock counts from 30 December 1899, 25569 days before 1970.
  constexpr int64_t kDaysBefore1970 = 25569;
  // The seconds are shifted onto the stub's clock before DateTimeFromSeconds splits them into
  // parts.
  const DateTimeParts when = DateTimeFromSeconds(unix_seconds + kDaysBefore1970 * kSecondsPerDay);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

std::optional<std::string_view> ShutDownMethodText(std::string_view written) {
  for (const ShutDownName& name : kShutDownNames) {
    // The agent compares its texts exactly; the short names ignore case.
    if (written == name.text || SameTextNoCase(written, name.name)) return name.text;
  }
  // A name in neither form is unknown; the returned value is always the agent's own text, so a
  // written "Close" goes out as kShutDownByClose.
  return std::nullopt;
}

std::string UnknownPlaceholder(std::string_view running_process) {
  KnownValues system;
  PlaceholderExpansion expansion(system);
  // Fixed base folders, so the install-folder placeholders expand as well.
  expansion.SetBaseFolders("C:\\Target", "C:\\Shared", "C:\\Auxiliary");
  const std::string expanded = expansion.ExpandPlaceholders(running_process);
  // The first '<' left names the placeholder: "<InstallDir>App.exe" gives "", and "<Foo>x" gives
  // "<Foo>".
  const size_t open = expanded.find('<');
  if (open == std::string::npos) return "";
  const size_t close = expanded.find('>', open);
  // A '<' with no closing '>' returns the rest of the text.
  return expanded.substr(open, close == std::string::npos ? std::string::npos : close - open + 1);
}

Status CheckPublishSection(const Project& project) {
  const PublishSection& publish = project.publish;
  // All three keys must be given, or the agents cannot find or accept the release.
  if (!project.has_agent_list || project.info_file_name.empty() || project.product_token.empty())
    return InputError(
        "publish needs the [agent] list of the installed agents: UpdateURL, InfoFileName and ProductToken");
  // Only a written version key counts; a [publish] section without one is refused.
  if (!publish.present || !project.key_lines.contains("publish.version"))
    return InputError("publish needs a [publish] section with the new version, e.g. version = 2");
  // The agent matches whole items exactly: a blank beside an item makes it
  // another item, which no installed version ever matches.
  if (!publish.valid_versions.empty()) {
    std::string rest = publish.valid_versions + ",";
    // The appended comma ends the last item too. "1,2" gives the items 1 and 2; "1, 2" fails on "
    // 2", "01" fails because its number prints as "1", and "1,,2" fails on the empty item.
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
      const std::string item = rest.substr(0, comma);
      const auto n = ParseInt64(item);
      if (!n || std::to_string(*n) != item || *n < 1)
        return Fail(project, "valid_versions",
                    "bad item \"" + item +
                        "\" in valid_versions: the agent matches whole decimal version numbers above 0, "
                        "separated by commas without blanks (e.g. 1,2,3)");
      // Example: with version = 3, the list "1,3" is refused at 3.
      if (*n >= publish.version)
        return Fail(project, "valid_versions",
                    "valid_versions names version " + item + ", which is not below version " +
                        std::to_string(publish.version) +
                        ": an agent updates only to a higher version than the one installed");
    }
  }
  if (!publish.shutdown.empty() && !ShutDownMethodText(publish.shutdown)) {
    std::vector<std::string> names;
    for (const ShutDownName& name : kShutDownNames)
      names.push_back(std::string(name.name) + " (\"" + std::string(name.text) + "\")");
    std::vector<std::string> short_names;
    for (const ShutDownName& name : kShutDownNames) short_names.emplace_back(name.name);
    // Suggestions are made only among the short names.
    const auto matches = CloseMatches(publish.shutdown, short_names);
    return Fail(project, "shutdown",
                "the agent knows no shut-down method \"" + publish.shutdown + "\" (" +
                    (matches.empty() ? "" : "did you mean " + JoinWords(matches, " or ") + "? ") +
                    "valid: " + JoinWords(names, ", ") + ")");
  }
  if (!publish.running_process.empty()) {
    if (const std::string unknown = UnknownPlaceholder(publish.running_process); !unknown.empty())
      return Fail(project, "running_process",
                  "the agent does not expand " + unknown +
                      " in running_process (placeholders: <InstallDir> <InstallCommonDir> <InstallAuxDir> "
                      "<ProgramFilesDir> <WinDir> <WinSysDir> <UserAppDataDir> ... docs/publishing.md)");
  } else if (publish.restart || (!publish.shutdown.empty() &&
                                 ShutDownMethodText(publish.shutdown) != std::optional(kShutDownNone))) {
    return Fail(project, publish.restart ? "restart" : "shutdown",
                "shutdown and restart need running_process, the program's path, e.g. <InstallDir>App.exe");
  }
  if (publish.confirm_download_forced && !publish.confirm_download)
    return Fail(project, "confirm_download_forced",
                "confirm_download_forced tells the user only when confirm_download = yes");
  if (publish.confirm_install_forced && !publish.confirm_install)
    return Fail(project, "confirm_install_forced",
                "confirm_install_forced tells the user only when confirm_install = yes");
  // Names are checked only when written; the default update name is checked in Publish once it is
  // known.
  if (!publish.update_file_name.empty())
    if (Status name = CheckFileName(project, "update_file_name", publish.update_file_name); !name)
      return name;
  if (!publish.inform_file_name.empty())
    if (Status name = CheckFileName(project, "inform_file_name", publish.inform_file_name); !name)
      return name;
  return Ok();
}

Status CheckSetupToken(const Project& project, const std::string& setup_path) {
  const TGFileInfo setup(setup_path);
  if (!setup.HasPackage())
    return InputError(setup_path + " holds no package: publish the setup file that dunvex-pack build made");
  if (setup.AgentMode())
    return InputError(setup_path + " is an agent, not a setup: publish the setup file of the new version");
  // Compared as the agent compares: both stored forms decoded.
  std::mt19937 random(1);
  // The project's token is encoded with a fixed seed only to bring it into the stored form;
  // TokensMatch decodes both sides, so the seed does not change the result.
  if (!TokensMatch(setup.ProductToken(false), EncodeHeaderFieldRandom(project.product_token, random)))
    return InputError(project.LineOf("agent.producttoken") + "the setup " + setup_path +
                      " carries another product token than [agent] ProductToken: the agents would refuse it "
                      "(build it with the same [agent] list)");
  return Ok();
}

Status CheckSetupVersion(const Project& project, const std::string& setup_path,
                         std::vector<std::string>& warnings) {
  // The release version is compared as the text written in the setup's options, so "02" would not
  // match 2.
  const std::string written = TGFileInfo(setup_path).Option(kReleaseVersionOption);
  const std::string version = std::to_string(project.publish.version);
  // A setup built without a version gives only a warning.
  if (written.empty()) {
    warnings.push_back("the setup " + setup_path +
                       " carries no release version (it was built without [publish] "
                       "version), so publish cannot check that it is version " +
                       version);
    return Ok();
  }
  if (written != version)
    return InputError(project.LineOf("publish.version") + "the setup " + setup_path + " is release " +
                      written + ", not version " + version +
                      " as [publish] version says: publish the setup built for version " + version +
                      ", or correct the version");
  return Ok();
}

// Sections come in the order of their first key, and each collects its keys in the order given,
// even when the keys were added interleaved. Sections are separated by a blank line, and every
// line ends in CRLF.
std::string InfoFileText(const std::vector<InfoKey>& keys) {
  std::vector<std::string> sections;
  for (const InfoKey& key : keys)
    if (std::find(sections.begin(), sections.end(), key.section) == sections.end())
      sections.push_back(key.section);
  std::string text;
  for (const std::string& section : sections) {
    text += (text.empty() ? "[" : "\r\n[") + section + "]\r\n";
    for (const InfoKey& key : keys)
      if (key.section == section) text += key.key + "=" + key.value + "\r\n";
  }
  return text;
}

std::string InformFileText(std::string_view token, int32_t version, std::string_view body,
                           std::mt19937& random) {
  // Fields 0, 2 and 3 are not read by the agent; they say what the file is.
  const std::string record = "INFORM|" + EncodeHeaderFieldRandom(token, random) + "|" +
                             std::to_string(version) + "|" + "|" + std::string(body);
  // The scrambling key is drawn from the same generator as the token's encoding, so a generator
  // seeded alike gives the same file.
  std::uniform_int_distribution<int> key(33, 122);
  return EncodeScrambledText(record, key(random));
}

Result<PublishResult> Publish(const PublishRequest& request) {
  PublishResult result;
  const Project& project = request.project;
  const PublishSection& publish = project.publish;
  // The channel name is checked first, for --halt too.
  auto channel_info_name = ChannelInfoName(project, request.channel);
  if (!channel_info_name) return channel_info_name.error();
  // --halt skips every check of [publish] and needs only the INFO file's name.
  if (request.halt) {
    if (!project.has_agent_list || project.info_file_name.empty())
      return InputError("publish --halt needs the [agent] list of the installed agents (InfoFileName)");
    return Halt(request, *channel_info_name);
  }
  if (Status section = CheckPublishSection(project); !section) return section.error();
  // A notice file puts the publication in inform mode.
  const bool inform = !request.notice_path.empty();
  if (request.setup_path.empty() && !inform)
    return UsageError("publish needs the new setup (--setup), or a notice (--inform) for inform mode");
  if (!request.setup_path.empty()) {
    if (Status token = CheckSetupToken(project, request.setup_path); !token) return token.error();
    if (Status version = CheckSetupVersion(project, request.setup_path, result.warnings); !version)
      return version.error();
  }
  const std::string download_url =
      WithoutTrailingSeparator(publish.download_url.empty() ? project.update_url : publish.download_url);
  if (download_url.empty())
    return Fail(
        project, "download_url",
        "the agents need the address of the update folder: [publish] download_url or [agent] UpdateURL");
  const std::string& info_name = *channel_info_name;
  // When there is no setup (inform mode only), the default update name is empty and is never
  // checked or written.
  const std::string update_name = publish.update_file_name.empty()
                                      ? fs::path(request.setup_path).filename().string()
                                      : publish.update_file_name;
  // "App.info" gives "App.inform", and the channel name "App.beta.info" gives "App.beta.inform".
  const std::string inform_name = publish.inform_file_name.empty()
                                      ? fs::path(info_name).stem().string() + ".inform"
                                      : publish.inform_file_name;
  const std::string inform_url = request.inform_url.empty() ? publish.inform_url : request.inform_url;
  if (!request.setup_path.empty())
    if (Status name = CheckFileName(project, "update_file_name", update_name); !name) return name.error();
  // Compared without case, so "APP.INFO" clashes with "App.info" too.
  for (const std::string& name : {update_name, inform_name})
    if (SameTextNoCase(name, info_name))
      return InputError(name + " is the INFO file's own name ([agent] InfoFileName): name the files apart");
  std::string notice;
  if (inform) {
    auto read = ReadWholeFile(request.notice_path, kMaxNoticeBytes);
    if (!read) return read.error();
    notice = std::move(*read);
    // An empty notice is allowed only with a download address, which gives the agents something to
    // show.
    if (notice.empty() && Trim(inform_url).empty())
      return InputError(
          "the notice " + request.notice_path +
          " is empty and no download address is given (--download-url or [publish] inform_url): "
          "the agents would show nothing");
  }

  // The key is settled before anything is written, so a refused key leaves the folder as it was.
  auto signing_key = SigningKey(request, download_url, result);
  if (!signing_key) return signing_key.error();
  const std::vector<fs::path> inputs = {
      fs::u8path(request.project_path), fs::u8path(request.notice_path), fs::u8path(publish.release_notes),
      fs::u8path(request.key_path.empty() ? project.publish.key : request.key_path),
      fs::u8path(request.setup_path)};
  // Only the INFO and INFORM names are checked against the inputs; a setup already in place is
  // handled by CopySetup.
  for (const std::string& name : {info_name, inform_name})
    if (Status separate =
            CheckOutputIsNoInput(fs::u8path(request.output_folder) / fs::u8path(name), inputs, {});
        !separate)
      return separate.error();
  const std::optional<PrivateKey>& key = *signing_key;

  const fs::path folder(request.output_folder);
  std::error_code made;
  fs::create_directories(folder, made);
  if (made) return WriteError("cannot make the folder " + ShownPath(folder) + ": " + made.message());
  // A stamp given in the request is used as it is; otherwise NextStamp looks through the folder
  // for the stable INFO name.
  result.stamp = request.stamp ? *request.stamp : NextStamp(folder, FileNamePart(project.info_file_name));
  result.inform_mode = inform;
  // The version is narrowed to the int32 that the agent reads.
  const auto version = static_cast<int32_t>(publish.version);
  result.version = version;
  const int64_t now = request.now ? *request.now : NowSeconds();
  std::string notes;
  if (!publish.release_notes.empty()) {
    auto value = ReleaseNotesValue(project, result.warnings);
    if (!value) return value.error();
    notes = std::move(*value);
  }

  // Keys are gathered in result.info in this order; InfoFileText groups them by section.
  std::vector<InfoKey>& keys = result.info;
  const auto add = [&keys](std::string_view section, std::string_view name, std::string value) {
    keys.push_back({std::string(section), std::string(name), std::move(value)});
  };
  add("NewSetup", "VersionNew", std::to_string(version));
  add("NewSetup", "Stamp", std::to_string(result.stamp));
  if (publish.expires_days > 0) {
    // The expiry counts from now, e.g. expires_days = 7 gives now plus seven days.
    result.expires = now + publish.expires_days * kSecondsPerDay;
    add("NewSetup", release::kExpiresKey, std::to_string(result.expires));
  }
  // The rollout counts from the publication.
  if (publish.rollout_days > 0 || publish.rollout_percent < 100) {
    result.rollout_start = now;
    add("NewSetup", kRolloutStartKey, std::to_string(now));
    if (publish.rollout_days > 0) add("NewSetup", kRolloutDaysKey, std::to_string(publish.rollout_days));
    if (publish.rollout_percent < 100)
      add("NewSetup", kRolloutPercentKey, std::to_string(publish.rollout_percent));
    if (publish.rollout_percent == 0)
      result.warnings.push_back(
          "rollout = 0%: no installation takes the release by itself; a check its user asks for does "
          "(publish --halt stops those too)");
  }
  if (!publish.valid_versions.empty()) add("NewSetup", "ValidVersions", publish.valid_versions);
  add("NewSetup", "DownloadURL_UPDATE", download_url);
  if (!request.setup_path.empty()) {
    // The setup is copied before the INFO file is written.
    const auto size = CopySetup(request.setup_path, folder / update_name, result);
    if (!size) return size.error();
    // The agent sizes the setup in a signed 32-bit number, so 0x7FFFFFFF bytes is the most.
    if (*size > 0x7FFFFFFF)
      return InputError(request.setup_path + " is larger than the 2 GiB an agent can size");
    add("NewSetup", "NameOfUpdateFile", update_name);
    add("NewSetup", "SizeOfUpdateFile", std::to_string(*size));
    // The hash is written only for a signed release.
    if (key) {
      // Of the copy the agents fetch, read back.
      auto digest = Sha256OfFile(folder / update_name);
      if (!digest) return digest.error();
      add("NewSetup", release::kUpdateHashKey, release::Hex(*digest));
    }
  }
  if (!publish.program_name.empty()) add("NewSetup", "ProgramName", publish.program_name);
  if (!publish.shutdown.empty())
    add("NewSetup", "ShutDownMethod", std::string(*ShutDownMethodText(publish.shutdown)));
  if (!publish.running_process.empty()) add("NewSetup", "RunningProcess", publish.running_process);
  add("NewSetup", "RestartProcess", YesNo(publish.restart));
  add("NewSetup", "RequestConfirmationBeforeDownload", YesNo(publish.confirm_download));
  add("NewSetup", "RequestConfirmationBeforeDownloadForce", YesNo(publish.confirm_download_forced));
  add("NewSetup", "RequestConfirmationBeforeInstall", YesNo(publish.confirm_install));
  add("NewSetup", "RequestConfirmationBeforeInstallForce", YesNo(publish.confirm_install_forced));
  add("NewSetup", "BackgroundUpdate", YesNo(publish.background));
  add("NewSetup", "InformFinish", YesNo(publish.inform_finish));
  add("NewSetup", "RemoveStartUpShortcut", YesNo(publish.remove_startup_shortcut));
  add("NewSetup", "RemoveCheckForNewUpdateShortcut", YesNo(publish.remove_check_shortcut));
  if (!notes.empty()) add("NewSetup", kReleaseNotesKey, notes);
  if (!publish.release_notes_url.empty()) add("NewSetup", kReleaseNotesUrlKey, publish.release_notes_url);
  add("General", "AutoInform", inform ? "1" : "0");
  if (inform) {
    // Seeded from the stamp: the same stamp, token, version and notice give the same INFORM bytes.
    std::mt19937 random(static_cast<uint32_t>(result.stamp));
    std::string inform_text = InformFileText(project.product_token, version, notice, random);
    // A signed notice gets a line end before its trailer; one whose
    // scrambled text ends in a line end byte of its own is scrambled again
    // with another key, so that a reader always drops exactly the CRLF.
    constexpr int kMaxScrambles = 64;
    // At most 63 more attempts; an unsigned notice gets no trailer and is not scrambled again.
    for (int tries = 1;
         key && tries < kMaxScrambles && (inform_text.ends_with('\r') || inform_text.ends_with('\n'));
         ++tries)
      inform_text = InformFileText(project.product_token, version, notice, random);
    if (key) {
      auto signed_text = Signed(inform_text, *key, result.key_fingerprint);
      if (!signed_text) return signed_text.error();
      inform_text = std::move(*signed_text);
    }
    // The INFORM file is written before the INFO file that names it.
    if (Status written = WriteWhole(folder / inform_name, inform_text, result); !written)
      return written.error();
    if (!inform_url.empty()) add("AutoInform", "DownloadURL_INFORM", inform_url);
    add("AutoInform", "NameOfInformFile", inform_name);
    // The size and the hash are those of the final text, signature trailer included, since that is
    // what the agents fetch.
    add("AutoInform", "SizeOfInformFile", std::to_string(inform_text.size()));
    if (key) add("AutoInform", release::kInformHashKey, release::Hex(Sha256Of(inform_text)));
    add("AutoInform", "AutoInformW", std::to_string(publish.inform_width));
    add("AutoInform", "AutoInformH", std::to_string(publish.inform_height));
  }
  // The INFO file is signed and written last, after every file it names.
  std::string info_text = InfoFileText(keys);
  if (key) {
    auto signed_text = Signed(info_text, *key, result.key_fingerprint);
    if (!signed_text) return signed_text.error();
    info_text = std::move(*signed_text);
  }
  if (Status written = WriteWhole(folder / info_name, info_text, result); !written) return written.error();
  return result;
}

}  // namespace pack
