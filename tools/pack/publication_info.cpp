// Reading a publication as an agent reads it. The values go through the
// agent's rules (numbers, yes/no, the 32-bit cut, the INFORM record, the
// token comparison) and the decision through its check code.
#include "publication_info.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "agent/check_rules.h"
#include "agent/inform_file.h"
#include "agent/release_notes.h"
#include "agent/retry_rules.h"
#include "agent/settings_rules.h"
#include "ini_text.h"
#include "package/file_info.h"
#include "package/release_signature.h"
#include "publication.h"
#include "release_crypto.h"
#include "util/path_ops.h"
#include "util/scrambled.h"
#include "util/string_ops.h"
#include "util/text_format.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// Reads at most this many bytes (64 MiB); anything past that in a larger file is never read or
// reported.
constexpr size_t kMaxRead = 64u << 20;

// Returns nullopt only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps CRLF line ends, which the INFORM record parsing and the signature bytes depend on.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The buffer is sized to the limit first and then shrunk to the count actually read, so one read
  // call takes the whole file.
  std::string data(kMaxRead, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

// Feeds the local date and time fields, not the UTC ones, into SecondsFromDateTime. The result is
// what the retry and re-ask checks get when no --now is given, while the rollout and Expires use
// NowUtc.
int64_t LocalNowSeconds() {
  const std::time_t moment = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  const DateTimeParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     local.tm_sec};
  return SecondsFromDateTime(parts, 0);
}

// Reads the key as a 64-bit number with the fallback, then applies the agent's 32-bit cut, so an
// INFO value beyond 32 bits is reported as the agent sees it, not as written.
int32_t Int32(const IniText& ini, const char* section, const char* key, int64_t fallback) {
  return CutTo32(ini.ReadInt64(section, key, fallback));
}

std::string YesNoText(bool yes) { return yes ? "yes" : "no"; }

// The token that counts for the agent: of the given agent or setup file.
struct TokenSource {
  // The token in its stored form, as ProductToken(false) returns it; compared with TokensMatch,
  // never decoded here.
  std::string stored;
  // The agent file's path, used only to name it in the printed verdicts.
  std::string from;
  std::string release_keys;  // the agent's ReleaseKeys option; empty: it carries none
};

// Callers look for "refuse" in the returned text to set the problem flag, so the first and third
// wordings must keep that word and the second must not. Example: no --agent and a decodable token
// gives the second text, which is never a problem.
std::string TokenVerdict(const std::string& stored, const std::optional<TokenSource>& own) {
  if (!DecodeHeaderFieldChecked(stored)) return "does not decode: every agent refuses it";
  if (!own) return "decodes (give --agent AGENT to compare it with an agent's)";
  return TokensMatch(stored, own->stored)
             ? "matches the token of " + own->from
             : "differs from the token of " + own->from + ": that agent refuses it";
}

// Reads one INFO or INFORM file and prints "key = value" lines. Every check that finds something
// an installed agent would refuse or that differs sets problem_, and Run turns that into kDamaged.
class InfoReport {
 public:
  // Only references are kept, so the request and the stream must outlive the report.
  InfoReport(const PublicationInfoRequest& request, std::ostream& out) : request_(request), out_(out) {}
  ExitCode Run();

 private:
  ExitCode Inform(const std::string& content);
  ExitCode Info(const std::string& content);
  void Line(const std::string& key, const std::string& value) {
    out_ << "  " << key << " = " << value << "\n";
  }
  bool LoadAgentToken();
  void Signature(const std::string& content);
  void FileHash(const std::string& key, const std::string& written, const std::filesystem::path& file);
  void Steering(const IniText& info);
  // Takes the request's UTC time when given, else the system clock; the rollout, the halt and
  // Expires are judged by this value.
  int64_t NowUtc() const { return request_.now_utc ? *request_.now_utc : std::time(nullptr); }

  const PublicationInfoRequest& request_;
  std::ostream& out_;
  std::optional<TokenSource> own_;
  // Only ever set to true, never cleared, so one failed check marks the whole run damaged.
  bool problem_ = false;
};

// With no --agent path there is nothing to compare and the call succeeds with own_ left empty. A
// file without a package makes Run stop with kInput before the publication is looked at.
bool InfoReport::LoadAgentToken() {
  if (request_.agent_path.empty()) return true;
  const TGFileInfo agent(request_.agent_path);
  if (!agent.HasPackage()) {
    out_ << "cannot take the token of " << request_.agent_path << ": it holds no package\n";
    return false;
  }
  // The agent's ReleaseKeys option is kept here so Signature can verify with that agent's keys.
  own_ =
      TokenSource{agent.ProductToken(false), request_.agent_path, agent.Option(release::kReleaseKeysOption)};
  return true;
}

// The signature as an agent with the given agent's keys judges it.
void InfoReport::Signature(const std::string& content) {
  // The whole file content is split, including any trailer, so the same call serves INFO and
  // INFORM files.
  const release::SignedFile parts = release::SplitSignedFile(content);
  // Keys are checked only when an agent was given and it carries keys; otherwise the verdict is
  // printed with an explanation and never counts as a problem.
  const bool agent_checks = own_ && !own_->release_keys.empty();
  std::string verdict;
  if (parts.form == release::SignedForm::kUnsigned) {
    verdict = "none";
  } else if (parts.form == release::SignedForm::kBad) {
    verdict = "not in the signed form (an agent with keys refuses it)";
  } else {
    verdict = "by the key " + release::Hex(parts.key_fingerprint);
    std::vector<release::RawKey> keys;
    // A ReleaseKeys value that fails to parse leaves the list empty, which then reads like a
    // signing key the agent does not carry.
    if (agent_checks)
      keys = release::ParseReleaseKeys(own_->release_keys).value_or(std::vector<release::RawKey>{});
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(parts.signed_bytes.data()),
                                         parts.signed_bytes.size());
    for (const release::RawKey& key : keys) {
      // Keys are matched by the SHA-256 of the raw key against the fingerprint named in the file.
      // The first match decides and returns, and only a failed verification there is a problem.
      if (Sha256(key) != parts.key_fingerprint) continue;
      verdict += VerifyMessage(key, bytes, parts.signature)
                     ? ": valid, a key of " + own_->from
                     : ": NOT VALID (the file was changed after signing)";
      Line("signature", verdict);
      problem_ = problem_ || verdict.find("NOT VALID") != std::string::npos;
      return;
    }
    if (agent_checks) verdict += ", which " + own_->from + " does not carry";
  }
  // With agent keys, reaching this point means no carried key verified the file: an unsigned file,
  // a bad form or an unknown key. All of these count as a refusal.
  if (agent_checks && verdict.find(": valid") == std::string::npos) {
    problem_ = true;
    verdict += ": the agent refuses it";
  } else if (!agent_checks) {
    verdict += own_ ? " (" + own_->from + " carries no release keys and does not check it)"
                    : " (give --agent AGENT to check it with an agent's keys)";
  }
  Line("signature", verdict);
}

// A file's SHA-256 against the one the INFO file states.
void InfoReport::FileHash(const std::string& key, const std::string& written, const fs::path& file) {
  // An INFO file that states no hash prints nothing for this key.
  if (written.empty()) return;
  const auto digest = Sha256OfFile(file);
  // A missing or unreadable file is reported as not checked and does not set the problem flag.
  if (!digest) {
    Line(key, written + ", the file is not beside the INFO file (not checked)");
    return;
  }
  // Case-insensitive, so a hash written in upper- or lower-case hex matches.
  const bool same = SameTextNoCase(release::Hex(*digest), written);
  Line(key, written + (same ? ", the file beside matches"
                            : ", the file beside DIFFERS: an agent with keys refuses it"));
  problem_ = problem_ || !same;
}

// The rollout, its reach by the clock, the halt and the notes.
void InfoReport::Steering(const IniText& info) {
  const Rollout rollout = RolloutOf(info);
  const int64_t now = NowUtc();
  // The rollout block appears only when the rollout limits anything or the release is halted.
  // Percent is clamped to 0..100 and days capped at kMaxRolloutDays for display only.
  if (RolloutLimits(rollout) || rollout.halted > 0) {
    if (rollout.start != 0) Line(kRolloutStartKey, UtcDateText(rollout.start));
    std::string reach =
        std::to_string(std::clamp<int64_t>(rollout.percent, 0, 100)) + "% of the installations";
    if (rollout.days > 0)
      reach += ", spread over " + std::to_string(std::min(rollout.days, kMaxRolloutDays)) + " days";
    Line("rollout", reach);
    // A halted release's reach is frozen at the halt time, or at now if the halt lies in the
    // future.
    const int64_t until = rollout.halted > 0 ? std::min(now, rollout.halted) : now;
    std::string reached = ShareText(RolloutReach(rollout, until)) + " of the installations";
    if (rollout.days > 0 && rollout.start != 0) {
      // Example: days = 10 and a start 302400 s (3.5 days) ago prints " (day 3.5 of 10)". Elapsed
      // is clamped to the whole spread, so it never goes below day 0 or past the last day.
      const int64_t elapsed = std::clamp<int64_t>(until - rollout.start, 0, rollout.days * kSecondsPerDay);
      char day[32];
      std::snprintf(day, sizeof day, " (day %.1f of %lld)", static_cast<double>(elapsed) / kSecondsPerDay,
                    static_cast<long long>(std::min(rollout.days, kMaxRolloutDays)));
      reached += day;
    }
    Line(rollout.halted > 0 ? "reached when halted" : "reached by now",
         reached + ", at " + UtcDateText(until));
    // A 0% rollout that is not halted still reaches users who ask for a check themselves, hence
    // this note.
    if (rollout.percent <= 0 && rollout.halted <= 0)
      Line("note", "only checks the users ask for take it (0%); publish --halt stops those too");
  }
  // A halt is reported as a problem even though the file itself is sound.
  if (rollout.halted > 0) {
    Line(kHaltedKey, UtcDateText(rollout.halted) + ": HALTED, no installation takes it");
    problem_ = true;
  }
  const std::string notes = info.Read("NewSetup", kReleaseNotesKey, "");
  const std::string notes_url = info.Read("NewSetup", kReleaseNotesUrlKey, "");
  if (!notes.empty()) {
    // BoundReleaseNotes gives the text the boxes show and whether it was cut. The first size
    // printed is the stored value's, the second the shown text's.
    const ShownNotes shown = BoundReleaseNotes(notes);
    Line(kReleaseNotesKey,
         std::to_string(notes.size()) + " characters" +
             (shown.cut ? ", cut in the boxes after " + std::to_string(shown.text.size()) +
                              (notes_url.empty() ? " (no release_notes_url for the rest)" : "")
                        : ", shown whole"));
  }
  if (!notes_url.empty()) Line(kReleaseNotesUrlKey, notes_url + " (the boxes' \"Release notes\" button)");
}

// The file kind is chosen by LooksLikeInformFile. A non-kDone code from the branch (an unreadable
// .original file) passes through; otherwise the problem flag decides between kDone and kDamaged.
ExitCode InfoReport::Run() {
  const auto content = ReadText(request_.path);
  if (!content) {
    out_ << "cannot read " << request_.path << "\n";
    return ExitCode::kInput;
  }
  if (!LoadAgentToken()) return ExitCode::kInput;
  const ExitCode code = LooksLikeInformFile(*content) ? Inform(*content) : Info(*content);
  return code != ExitCode::kDone ? code : (problem_ ? ExitCode::kDamaged : ExitCode::kDone);
}

ExitCode InfoReport::Inform(const std::string& content) {
  // A signed notice is read without its trailer, as an agent with keys reads it.
  const release::SignedFile parts = release::SplitSignedFile(content);
  std::string_view notice = content;
  // Only a file in the signed form is reduced to its signed bytes, and their last CRLF is dropped
  // so the record ends where an unsigned notice would. Unsigned or badly formed files are parsed
  // whole.
  if (parts.form == release::SignedForm::kSigned) {
    notice = parts.signed_bytes;
    if (notice.ends_with("\r\n")) notice.remove_suffix(2);
  }
  const InformFile inform = ParseInformFile(notice);
  out_ << "INFORM file: " << request_.path << " (" << content.size() << " bytes"
       << (content.starts_with("Scrambled=01") ? ", scrambled" : ", plain") << ")\n";
  // The verdict is both printed and searched for "refuse" to set the problem flag.
  const std::string verdict = TokenVerdict(inform.token_field, own_);
  problem_ = problem_ || verdict.find("refuse") != std::string::npos;
  Line("product token", verdict);
  const std::string& body = inform.body;
  Line("notice", body.empty() ? "(empty: the agent opens the download address instead)"
                              : std::to_string(body.size()) + " bytes" +
                                    (body.starts_with("{\\rtf") ? ", RTF" : ", plain text"));
  // The signature is judged on the full content, trailer included, not on the shortened notice.
  Signature(content);
  return ExitCode::kDone;
}

ExitCode InfoReport::Info(const std::string& content) {
  const IniText info(content);
  out_ << "INFO file: " << request_.path << "\n";
  if (!info.HasSection("NewSetup")) out_ << "  (no [NewSetup] section: every key reads as its default)\n";
  // Missing keys read as 0, so a file without [NewSetup] shows VersionNew 0 and Stamp 0.
  const int32_t version_new = Int32(info, "NewSetup", "VersionNew", 0);
  const int32_t stamp = Int32(info, "NewSetup", "Stamp", 0);
  const std::string valid_versions = info.Read("NewSetup", "ValidVersions", "");
  // Only exactly 1 turns on inform mode; any other number reads as update mode.
  const bool inform_mode = info.ReadInt64("General", "AutoInform", 0) == 1;
  Line("VersionNew", std::to_string(version_new));
  Line("Stamp", std::to_string(stamp));
  Line("ValidVersions", valid_versions.empty() ? "(all)" : valid_versions);
  Line("mode", inform_mode ? "inform (General/AutoInform = 1)" : "update");
  Line("DownloadURL_UPDATE", info.Read("NewSetup", "DownloadURL_UPDATE", "(none: the agent does nothing)"));
  if (!inform_mode) {
    const std::string shutdown = info.Read("NewSetup", "ShutDownMethod", "");
    // The text counts as known only when ShutDownMethodText returns it unchanged, that is, when it
    // is the agent's own text. A short name whose mapped text differs from it is marked unknown.
    Line("ShutDownMethod", shutdown.empty()
                               ? "(none: nothing is stopped, but the agent waits for the program)"
                               : shutdown + (ShutDownMethodText(shutdown) == std::optional(shutdown)
                                                 ? ""
                                                 : "  (unknown to the agent: it stops nothing)"));
    Line("RunningProcess", info.Read("NewSetup", "RunningProcess", "(none)"));
    // Each flag defaults to "0" and is shown as IsYes reads it, so the printed yes/no is the
    // agent's reading, not the raw text.
    for (const char* key :
         {"RestartProcess", "RequestConfirmationBeforeDownload", "RequestConfirmationBeforeDownloadForce",
          "RequestConfirmationBeforeInstall", "RequestConfirmationBeforeInstallForce", "BackgroundUpdate",
          "InformFinish", "RemoveStartUpShortcut", "RemoveCheckForNewUpdateShortcut"})
      Line(key, YesNoText(IsYes(info.Read("NewSetup", key, "0"))));
    Line("ProgramName", info.Read("NewSetup", "ProgramName", "(none)"));
  } else {
    Line("DownloadURL_INFORM", info.Read("AutoInform", "DownloadURL_INFORM", "(none)"));
    Line("AutoInformW x AutoInformH", std::to_string(Int32(info, "AutoInform", "AutoInformW", 360)) + " x " +
                                          std::to_string(Int32(info, "AutoInform", "AutoInformH", 360)));
  }

  // The file the agent sizes and fetches, looked for beside the INFO file,
  // where the publication put it.
  const char* name_key = inform_mode ? "NameOfInformFile" : "NameOfUpdateFile";
  // FileNamePart drops any folder part, so the file is looked for only in the INFO file's own
  // folder, where publishing writes it.
  const std::string name = FileNamePart(info.Read(inform_mode ? "AutoInform" : "NewSetup", name_key, ""));
  const int32_t expected = inform_mode ? Int32(info, "AutoInform", "SizeOfInformFile", 0)
                                       : Int32(info, "NewSetup", "SizeOfUpdateFile", 0);
  // -1 stands for no file; it is passed to SizeMatch only when the file is absent, and its result
  // is then ignored.
  int32_t actual = -1;
  const fs::path beside = fs::path(request_.path).parent_path() / name;
  std::error_code ignored;
  const bool present = !name.empty() && fs::is_regular_file(beside, ignored);
  // The size gets the same 32-bit cut as the stated size, so both sides of SizeMatch are compared
  // in the agent's range.
  if (present) actual = CutTo32(static_cast<int64_t>(fs::file_size(beside, ignored)));
  const bool size_ok = SizeMatch(actual, expected);
  Line(name_key, name.empty() ? "(none: the agent does nothing)" : name);
  Line(inform_mode ? "SizeOfInformFile" : "SizeOfUpdateFile",
       std::to_string(expected) + (present ? ", the file beside has " + std::to_string(actual) +
                                                 " bytes: " + (size_ok ? "matches" : "differs by 100 or more")
                                           : ", the file is not beside the INFO file (not checked)"));
  if (present && !size_ok) problem_ = true;
  // An empty name means the agent does nothing with this INFO file, so it counts as a problem even
  // though no file is checked.
  if (name.empty()) problem_ = true;
  if (present) {
    std::string stored;
    if (inform_mode) {
      std::ifstream in(beside, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // The inform file beside is parsed as read, trailer included, for its token field only.
      stored = ParseInformFile(text.str()).token_field;
    } else {
      stored = TGFileInfo(beside.string()).ProductToken(false);
    }
    const std::string verdict = TokenVerdict(stored, own_);
    if (verdict.find("refuse") != std::string::npos) problem_ = true;
    Line("product token of " + name, verdict);
  }

  // The hash key and its section follow the mode: [AutoInform] for the notice, [NewSetup] for the
  // setup.
  FileHash(inform_mode ? "SHA256OfInformFile" : "SHA256OfUpdateFile",
           info.Read(inform_mode ? "AutoInform" : "NewSetup",
                     inform_mode ? release::kInformHashKey : release::kUpdateHashKey, ""),
           beside);
  Steering(info);
  const int64_t expires = info.ReadInt64("NewSetup", release::kExpiresKey, 0);
  // Zero or a negative value means no expiry; a reached expiry is both printed and a problem.
  if (expires > 0) {
    const bool expired = NowUtc() >= expires;
    Line("Expires", UtcDateText(expires) + (expired ? ": EXPIRED, an agent with keys refuses it" : ""));
    problem_ = problem_ || expired;
  }
  Signature(content);

  // Without a .original file the report ends here with kDone; Run still returns kDamaged if a
  // check above failed.
  if (request_.original_path.empty()) {
    out_ << "decision: give the installation's .original file (--original) to see what its agent decides\n";
    return ExitCode::kDone;
  }
  const auto original_text = ReadText(request_.original_path);
  if (!original_text) {
    out_ << "cannot read " << request_.original_path << "\n";
    return ExitCode::kInput;
  }
  const IniText original(*original_text);
  // The decision uses the request's now or the local clock, while the rollout inside it uses
  // NowUtc.
  const int64_t now = request_.now ? *request_.now : LocalNowSeconds();
  CheckInputs in;
  // An empty INFO file is passed as not downloaded, so the decision code sees it as a failed
  // download.
  in.info_downloaded = !content.empty();
  in.version_original = Int32(original, "OriginalSetup", "VersionOriginal", 0);
  in.original_stamp = Int32(original, "OriginalSetup", "Stamp", 0);
  in.info_stamp = stamp;
  // A release whose last try failed there waits for its retry time.
  RetryState retry;
  retry.stamp = Int32(original, "OriginalSetup", "RetryStamp", 0);
  retry.failures = Int32(original, "OriginalSetup", "RetryCount", 0);
  retry.next = original.ReadInt64("OriginalSetup", "RetrySecondsNext", 0);
  // A pending retry is decided from the .original's retry fields against the INFO file's stamp and
  // the current time.
  in.retry_pending = RetryPending(retry, stamp, now);
  in.version_new = version_new;
  // The lambdas capture locals by reference and are called from CheckCodeOf while those locals
  // still live.
  in.re_ask_due = [&] {
    return ReAskDue(now, original.ReadInt64("OriginalSetup", "ReAskSecondsLast", 0),
                    original.ReadInt64("OriginalSetup", "ReAskSecondsInterval", 0));
  };
  // Reads in.version_original through the capture, so it must be set before CheckCodeOf runs, as
  // it is above.
  in.valid_version_match = [&] { return ValidVersionMatch(valid_versions, in.version_original); };
  // Without the file at hand the agent would ask the server; the size is
  // then taken as the INFO file states it.
  in.size_match = [&] { return present ? size_ok : true; };
  // The installation's number, when it has drawn one; without one it draws
  // it at its next check.
  const Rollout rollout = RolloutOf(info);
  // -1 marks no number drawn. Only 0..UINT32_MAX counts as drawn, so a negative or larger value is
  // treated as missing.
  const int64_t number = original.ReadInt64("OriginalSetup", "RolloutNumber", -1);
  const bool has_number = number >= 0 && number <= static_cast<int64_t>(UINT32_MAX);
  // Set as a side effect of the rollout lambda; it stays false if CheckCodeOf never asks about the
  // rollout, and then the number line below is not printed.
  bool number_decides = false;
  in.rollout = [&] {
    number_decides = RolloutNeedsNumber(rollout, false);
    // A rollout that needs a number, at an installation that has none, answers not yet, as on the
    // check before the draw.
    if (number_decides && !has_number) return RolloutVerdict::kNotYet;
    return DecideRollout(rollout, NowUtc(), false, has_number ? static_cast<uint32_t>(number) : 0);
  };
  const int code = CheckCodeOf(in);
  const std::string channel = original.Read("OriginalSetup", "Channel", "");
  out_ << ".original file: " << request_.original_path << " (VersionOriginal " << in.version_original
       << ", Stamp " << in.original_stamp << (channel.empty() ? "" : ", Channel " + channel) << ")\n";
  if (number_decides)
    out_ << "rollout number: "
         << (has_number ? std::to_string(number) + ", at " + ShareText(static_cast<uint64_t>(number)) +
                              " of the installations"
                        : "none drawn yet: the agent draws one at its next check, and takes the release "
                          "with a chance of " +
                              ShareText(RolloutReach(rollout, NowUtc())))
         << "\n";
  // Shown only after a failed try; "(due)" means the retry time has passed at now.
  if (retry.failures > 0)
    out_ << "failed tries: " << retry.failures << " of release " << retry.stamp << ", the next at "
         << ReadableTime(retry.next) << (in.retry_pending ? " (not yet due)" : " (due)") << "\n";
  out_ << "GetOkToPerformAU = " << code << " - " << CheckReasonText(code) << "\n";
  // Any code other than kCheckOk is a problem, since that installation's agent would not act on
  // the publication.
  if (code == kCheckOk)
    out_ << "the agent " << (inform_mode ? "shows the notice" : "downloads and runs the update") << "\n";
  else
    problem_ = true;
  return ExitCode::kDone;
}

}  // namespace

// A scrambled prefix, or a '|' before any '[', marks an INFORM record. Example: "a|b[c" is INFORM,
// while "[NewSetup]\r\nX=a|b" is INFO because its '[' comes first.
bool LooksLikeInformFile(const std::string& content) {
  if (content.starts_with("Scrambled=01")) return true;
  const size_t bar = content.find('|');
  const size_t bracket = content.find('[');
  return bar != std::string::npos && (bracket == std::string::npos || bar < bracket);
}

// The report lives only for this call, and the request and stream are borrowed for its length.
ExitCode PrintPublicationInfo(const PublicationInfoRequest& request, std::ostream& out) {
  InfoReport report(request, out);
  return report.Run();
}

}  // namespace pack
