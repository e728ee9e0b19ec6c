// The web setup on Windows.
#include "package/web_setup.h"

#include <algorithm>

#include "net/download_attempts.h"
#include "net/error_page.h"
#include "net/inet_http.h"
#include "package/file_info.h"
#include "package/publisher_check.h"
#include "package/release_crypto_win32.h"
#include "package/run_pauses.h"
#include "package/setup_run.h"
#include "package/web_setup_rules.h"
#include "ui/download_abort.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/outcome.h"
#include "util/path_ops.h"
#include "util/scrambled.h"
#include "util/string_ops.h"
#include "util/trace.h"

namespace {

// The text shown when the fetched file belongs to another product.
constexpr char kWrongFileText[] = "Vkz Hyyjgw Yzzyl!";

// The bars after a download go back to an empty range of this many steps.
constexpr int kResetSteps = 10;

constexpr char kDownloadPrompt[] =
    "<b>INTERNET DOWNLOAD</b><p><p>Dunvex will download the Setup File from the Internet...<p>Please make "
    "sure your Internet connection is properly set.<p><p>Continue with Setup?<p><P>Size: <SIZE> MB<P>";

void WriteAgentCopy(const std::string& own, const std::string& temp_folder, const std::string& agent_name) {
  // The name comes from a package: it must stay inside the folder.
  if (!IsPlainFileName(agent_name)) return;
  const std::string image = ReadFileText(own);
  if (image.empty()) return;
  WriteToFile(Concat({temp_folder, "\\", agent_name}), MakeAgentCopy(image), FileDosDate(own));
}

// A web stub built for one full setup (its SHA-256 in the option
// FullSetupSHA256) runs only that one, whoever signed it.
Outcome CheckFullSetupHash(const TGFileInfo& own, const std::string& file, const std::string& name) {
  const std::string expected = own.Option(release::kFullSetupHashOption);
  if (expected.empty()) return Outcome::Done();
  const std::optional<release::Sha256Digest> digest = release::SystemSha256OfFile(file);
  const auto wanted = release::ParseHex(expected, release::kSha256Size);
  if (digest && wanted && std::equal(digest->begin(), digest->end(), wanted->begin())) return Outcome::Done();
  return Outcome::Failed(
      Concat({"The setup file ", name, " is not the one this web setup was built for.<P><P>",
              "Please download the web setup again from its publisher."}));
}

// The attempts at the full setup file: a transfer that breaks off is tried
// again after a growing pause and continues what arrived; a file completed
// that way runs only with the SHA-256 the web stub was built for, where it
// names one.
class WebAttempts final : public DownloadAttemptHost {
 public:
  WebAttempts(const TGFileInfo& own, HWND owner, const std::string& url, const std::string& target,
              TProgBar* progress)
      : own_(own), owner_(owner), url_(url), target_(target), progress_(progress) {}

  Outcome Attempt(DownloadReport& report) override {
    std::string content;
    return HTTP_DownloadFile_Incremental(owner_, url_, target_, content, progress_, &report);
  }
  bool Pause(uint32_t milliseconds, int next, const Outcome&) override {
    TraceStep({" Download attempt ", std::to_string(next), " in ", std::to_string(milliseconds), " ms"});
    WaitPumping(0, milliseconds);
    return !DownloadAbortRequested();
  }
  bool ResumedFileRight() override {
    if (CheckFullSetupHash(own_, target_, FileNamePart(target_)).done()) return true;
    ::DeleteFileA(target_.c_str());
    return false;
  }

 private:
  const TGFileInfo& own_;
  HWND owner_;
  const std::string& url_;
  const std::string& target_;
  TProgBar* progress_;
};

// Downloads the setup file into the temporary path.
Outcome Download(RunContext& run, const std::string& url, const std::string& target, bool hidden) {
  const TGFileInfo& own = run.own;
  const auto text = [&own](const char* key, const char* fallback) { return own.LangString(key, fallback); };
  if (run.window)
    run.window->SetProgressLabel(text("s10", "Downloading File..."), own.FontName(), own.Charset(),
                                 own.FontSize());
  Outcome outcome = Outcome::Done();
  if (own.ConfirmDownload() && !hidden &&
      !MsgConfirm(0, DownloadPromptText(text("s11", kDownloadPrompt), own.WebSetupSize()),
                  text("Confirm", "Confirm"), text("BtnText", kDefaultButtonCaptions), own.Charset()))
    outcome = Outcome::Declined();
  if (const Outcome connected = InternetConnected(); !connected.done()) {
    std::string error = text("s12", "No valid Internet Connection.<p>Can not Download File!");
    if (!connected.text().empty()) error += "<P><P>" + connected.text();
    outcome = Outcome::Failed(error);
  }
  SetDownloadAbort(false);
  HWND owner = hidden || !run.window ? nullptr : run.window->Handle();
  TProgBar* progress = run.window ? &run.window->Progress() : nullptr;
  if (outcome.done()) {
    WebAttempts attempts(own, owner, url, target, progress);
    outcome = DownloadWithAttempts(attempts);
  }
  PacedPause(own.RunPacing(), setup::kAfterDownloadMs);
  if (run.window) run.window->MainProgressCallback(0, kResetSteps, 0, 1);
  PacedPause(own.RunPacing(), setup::kAfterDownloadResetMs);
  return outcome;
}

}  // namespace

void PrepareWebSetup(RunContext& run, const std::string& temp_folder) {
  const TGFileInfo& own = run.own;
  if (own.CreateAgent()) WriteAgentCopy(run.own_path, temp_folder, own.AgentExeName());
  std::string source = own.WebURL();
  const std::string own_folder =
      run.own_path.substr(0, run.own_path.size() - FileNamePart(run.own_path).size());
  if (!own.AlwaysDownload() && FileExists(own_folder + own.WebSetupFileName()))
    source = SetTrailingBackslash(own_folder, false);
  WebDownloadAndRun(run, temp_folder, source, own.WebSetupFileName());
}

void WebDownloadAndRun(RunContext& run, const std::string& temp_folder, const std::string& source,
                       const std::string& name) {
  const TGFileInfo& own = run.own;
  const bool hidden = HasSwitch(run.command_tail, "/hide") || own.HiddenSetup();
  const std::string url = WebDownloadUrl(source, name);
  Outcome outcome = Outcome::Done();
  bool downloaded = false;
  std::string target = WebLocalPath(source, name);
  if (!IsPlainFileName(name)) {
    // A name with a folder in it would lead the download out of the
    // temporary path.
    outcome = Outcome::Failed(kWrongFileText);
  } else if (!FileExists(target)) {
    target = TempDir(true) + name;
    // A file of that name left by an earlier, interrupted run must not pass
    // for this run's download.
    ::DeleteFileA(target.c_str());
    outcome = Download(run, url, target, hidden);
    downloaded = outcome.done();
  }
  if (outcome.done()) {
    const TGFileInfo fetched(target);
    if (!TokensMatch(fetched.WebToken(false), own.WebToken(false)))
      outcome = Outcome::Failed(ErrorPageMessage(target, "", url, kWrongFileText));
  }
  // A signed web stub runs only its publisher's setups. A refused download
  // is deleted below; a file found beside the stub is the user's and stays.
  if (outcome.done())
    outcome = CheckPublisher(run.own_path, target, own.LangString("WrongPublisher", kWrongPublisherText));
  if (outcome.done()) outcome = CheckFullSetupHash(own, target, name);
  if (outcome.done()) RunSetup(run, temp_folder, target, "", run.command_tail, !hidden);
  if (downloaded) ::DeleteFileA(target.c_str());
  // The setup run records and tells its own ending; the rest ends here.
  if (!outcome.done()) {
    ShowFailure(own, outcome);
    run.End(outcome.kind());
  }
}
