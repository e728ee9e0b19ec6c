// The agent's downloads: where a file comes from, where it goes, its checks
// and what the user is told.
#include "agent/agent_download.h"

#include "agent/agent_context.h"
#include "agent/agent_paths.h"
#include "agent/inform_file.h"
#include "agent/release_check.h"
#include "net/download_attempts.h"
#include "net/download_rules.h"
#include "net/error_page.h"
#include "package/file_info.h"
#include "package/publisher_rules.h"
#include "ui/message_box_rules.h"
#include "util/path_ops.h"
#include "util/scrambled.h"
#include "util/string_ops.h"

namespace {

// The text shown when a received file belongs to another product.
constexpr char kWrongFileText[] = "Vkz Hyyjgw Yzzyl!";
// An INFO file is a short settings file; anything larger is not one.
constexpr uint64_t kMaxInfoBytes = 1 << 20;
// An INFORM file is a short notice (its body is shown in a window), with
// room for its signature.
constexpr uint64_t kMaxInformFileBytes = 2 << 20;
// A copy from a folder is done at once; a confirmed download shows its
// window for ten such steps all the same, so the user sees what happened.
constexpr uint32_t kCopySteps = 10;
constexpr uint32_t kCopyStepMs = 300;
// Pauses around an HTTP transfer, part of the agent's pacing.
constexpr uint32_t kAroundTransferMs = 500;
// A download error whose text begins so is a status of the server that is no
// failure of the check (an answer in the 300 range that was not followed).
constexpr char kServerNoticePrefix[] = "3";

std::string LabelText(const AgentSettings& settings, DownloadKind kind) {
  switch (kind) {
    case DownloadKind::kInfo:
      return settings.GetAutoUpdateText("s31", "Downloading INFO File...");
    case DownloadKind::kUpdate:
      return settings.GetAutoUpdateText("s32", "Downloading UPDATE File...");
    case DownloadKind::kInform:
      return settings.GetAutoUpdateText("s33", "Downloading INFORM File...");
  }
  return {};
}

void ShowCopySteps(AgentHost& host) {
  host.ProgressReset(kCopySteps);
  for (uint32_t step = 0; step < kCopySteps; ++step) {
    host.ProgressStep();
    host.WaitPumping(kCopyStepMs);
  }
  host.ProgressReset(0);
}

// The user is told why a confirmed download did not arrive.
std::string DownloadFailureText(const AgentSettings& settings, const std::string& path, bool aborted) {
  if (aborted) return settings.GetAutoUpdateText("s3", "File Download Aborted!");
  if (path[1] == ':' || StartsWith("\\\\", path, false))
    return Concat({path, "<P><P>", settings.GetAutoUpdateText("s4", "File not Found!")});
  return Concat({path, "<P><P>", settings.GetAutoUpdateText("s5", "Unable to Download File!")});
}

// A received update or INFORM file that may not run or be shown: it goes,
// and the user is told (`tell`: always, else in an interactive check).
Outcome Refuse(AgentContext& context, AgentHost& host, const std::string& target, const std::string& message,
               bool tell) {
  host.RemoveFile(target);
  host.Log({"ERROR: ", message});
  if (!tell && !context.Interactive()) return Outcome::Failed(message);
  host.Box(BoxKind::kError, kBoxWithHeading, message, context.Look());
  return Outcome::FailedAndShown(message);
}

// The signed release's own checks of a received file: the INFORM file's
// signature, and the SHA-256 the INFO file gives.
Outcome CheckSignedFile(AgentContext& context, AgentHost& host, const std::string& target,
                        DownloadKind kind) {
  const AgentSettings& settings = context.settings;
  if (kind == DownloadKind::kUpdate)
    return CheckSignedHash(host, target, settings.Sha256OfUpdateFile(), "the update file");
  const Outcome signature =
      CheckSignature(context, host, host.ReadFile(target, kMaxInformFileBytes), "the INFORM file");
  if (!signature.done()) return signature;
  return CheckSignedHash(host, target, settings.Sha256OfInformFile(), "the INFORM file");
}

// The checks of a received update or INFORM file. A failure is a refusal
// of what the file is, unless the server sent its error page in place of
// the file: the server may have the file at the next try.
void CheckReceivedFile(AgentContext& context, AgentHost& host, const std::string& path, DownloadKind kind,
                       AgentDownload& result) {
  const std::string& target = result.target;
  result.refused = true;
  if (!TokenMatches(context, host, target, kind)) {
    const std::string head = host.ReadFile(target, kErrorPageScanBytes);
    result.refused = !IsHtmlErrorPage(head);
    result.outcome = Refuse(context, host, target, ErrorPageMessage("", head, path, kWrongFileText), true);
    return;
  }
  if (kind == DownloadKind::kUpdate) {
    // A signed agent runs only update files its own publisher signed.
    const Outcome checked =
        host.CheckPublisher(target, context.own.LangString("WrongPublisher", kWrongPublisherText));
    if (!checked.done()) {
      result.outcome = Refuse(context, host, target, checked.text(), true);
      return;
    }
  }
  // An agent with release keys takes only the file its signed INFO file
  // names by its hash.
  if (context.has_release_keys) {
    const Outcome signed_file = CheckSignedFile(context, host, target, kind);
    if (!signed_file.done()) {
      result.outcome = Refuse(context, host, target, signed_file.text(), false);
      return;
    }
  }
  result.refused = false;
  result.outcome = Outcome::Done();
}

// The HTTP attempts at an update or INFORM file: a transfer that breaks off
// is tried again after a growing pause and continues what arrived; a file
// completed that way is taken only with the SHA-256 the INFO file names,
// where it names one.
class AgentAttempts final : public DownloadAttemptHost {
 public:
  AgentAttempts(AgentContext& context, AgentHost& host, const std::string& url, const std::string& target,
                DownloadKind kind)
      : context_(context), host_(host), url_(url), target_(target), kind_(kind) {}

  Outcome Attempt(DownloadReport& report) override {
    std::string unused;
    return host_.Download(url_, target_, unused, context_.Interactive(), report);
  }
  bool Pause(uint32_t milliseconds, int next, const Outcome& broken) override {
    host_.Log({"Download attempt ", std::to_string(next), " of ", std::to_string(kDownloadAttempts), " in ",
               std::to_string(milliseconds / kMsPerSecond), " s: ", broken.text()});
    host_.WaitPumping(milliseconds);
    return !host_.DownloadAbortRequested();
  }
  bool ResumedFileRight() override {
    const AgentSettings& settings = context_.settings;
    const std::string hash =
        kind_ == DownloadKind::kUpdate ? settings.Sha256OfUpdateFile() : settings.Sha256OfInformFile();
    host_.Log({"Download RESUMED: ", url_});
    if (hash.empty() || CheckSignedHash(host_, target_, hash, "").done()) return true;
    host_.Log(
        {"ERROR: the file completed from the kept part is not the one the INFO file names; fetched whole"});
    host_.RemoveFile(target_);
    return false;
  }

 private:
  static constexpr uint32_t kMsPerSecond = 1000;
  AgentContext& context_;
  AgentHost& host_;
  const std::string& url_;
  const std::string& target_;
  DownloadKind kind_;
};

}  // namespace

bool TokenMatches(const AgentContext& context, AgentHost& host, const std::string& file, DownloadKind kind) {
  const std::string own = context.own.ProductToken(false);
  if (kind == DownloadKind::kUpdate) {
    const std::unique_ptr<ByteSource> source = host.OpenFile(file);
    return source && TokensMatch(TGFileInfo(*source).ProductToken(false), own);
  }
  if (kind == DownloadKind::kInform)
    return TokensMatch(ParseInformFile(host.ReadFile(file, kMaxInformFileBytes)).token_field, own);
  return false;
}

AgentDownload DownloadFileAU(AgentContext& context, AgentHost& host, const std::string& source_in,
                             const std::string& name_in, DownloadKind kind) {
  const AgentSettings& settings = context.settings;
  AgentDownload result;
  std::string error;
  bool aborted = false;
  std::string data;
  const std::string name = FileNamePart(name_in);
  const std::string source = context.Source(source_in);
  std::string path = Concat({source, "\\", name});
  host.TraceStep({" DownloadFileAU: ", path});
  host.Log({"TestMode=", BoolToText(context.test_mode)});
  host.Log({"Download START: ", path});
  // The name comes from the package or from the server: only a plain file
  // name may become a file in the program folder.
  if (!IsPlainFileName(name)) {
    host.Log({"ERROR: not a plain file name: ", name_in});
    result.outcome = Outcome::Failed(Concat({"not a plain file name: ", name_in}));
    return result;
  }
  const bool confirm = settings.RequestConfirmationBeforeDownload();
  const bool show_window = kind == DownloadKind::kUpdate && confirm && !context.Interactive();
  const BoxLook look = context.Look();
  if (show_window) host.ShowWindow(true);
  host.SetProgressLabel(LabelText(settings, kind), look);
  const std::string& program_folder = settings.Files().program_folder;
  if (host.FileExists(path)) {
    if (kind == DownloadKind::kInfo) {
      data = host.ReadFile(path, kMaxInfoBytes);
    } else if (host.FileSize(path) > 0) {
      result.target = ProgramFolderFile(program_folder, name);
      const Outcome copied = host.CopyFileOver(path, result.target);
      // A copy that failed leaves nothing that could be taken for the file.
      if (!copied.done()) {
        error = Concat({path, ": ", copied.text()});
        host.RemoveFile(result.target);
      }
    }
    if (show_window && context.pacing == setup::Pacing::kSpecified) ShowCopySteps(host);
  } else if (!context.test_mode && host.InternetConnectedQuiet()) {
    PacingPause(context, host, kAroundTransferMs);
    path = Concat({source, "/", name});
    host.ClearDownloadAbort();
    if (kind != DownloadKind::kInfo) result.target = ProgramFolderFile(program_folder, name);
    // The INFO file is small and read at every check: one attempt. A file
    // into the program folder is tried again when its transfer breaks off.
    DownloadReport report;
    AgentAttempts attempts(context, host, path, result.target, kind);
    const Outcome fetched = kind == DownloadKind::kInfo
                                ? host.Download(path, result.target, data, context.Interactive(), report)
                                : DownloadWithAttempts(attempts);
    aborted = fetched.declined();
    if (aborted)
      error = kAbortedText;
    else if (fetched.failed())
      error = fetched.text();
    PacingPause(context, host, kAroundTransferMs);
  }
  if (show_window) host.ShowWindow(false);
  host.Log({"Download END:   ", path});

  if (kind == DownloadKind::kInfo) {
    if (error.empty() && !data.empty() && IsHtmlErrorPage(data)) error = ErrorPageMessage("", data, path, "");
    const bool ok = error.empty() && !data.empty();
    // What failed to arrive is never taken as settings: the local copy then
    // holds nothing, and every key reads its default until the next check.
    host.WriteFile(settings.Files().info, ok ? data : std::string());
    if (ok) {
      // An agent with release keys acts only on what its publisher signed;
      // a refused INFO file is not kept either.
      const Outcome release = CheckInfoRelease(context, host, data);
      if (!release.done()) {
        host.WriteFile(settings.Files().info, std::string());
        host.Log({"ERROR: ", release.text()});
        result.outcome = release;
        result.refused = true;
        return result;
      }
    }
    if (StartsWith(kServerNoticePrefix, error, false)) error.clear();
    result.outcome = ok ? Outcome::Done() : aborted ? Outcome::Declined() : Outcome::Failed(error);
    return result;
  }

  if (error.empty()) {
    CheckReceivedFile(context, host, path, kind, result);
    return result;
  }
  result.outcome = aborted ? Outcome::Declined() : Outcome::Failed(error);
  if (path.size() > 2 && confirm) {
    const std::string message = DownloadFailureText(settings, path, aborted);
    host.Log({"ATTENTION: ", message});
    host.Box(BoxKind::kAttention, kBoxWithHeading, message, look);
    if (!aborted) result.outcome = Outcome::FailedAndShown(error);
  }
  return result;
}
