// The update: prompts, the download, the shut-down of the running program,
// the setup run, the finish notice and the restarts.
#include "agent/perform_update.h"

#include "agent/agent_context.h"
#include "agent/agent_download.h"
#include "agent/agent_paths.h"
#include "agent/release_notes.h"
#include "agent/update_texts.h"
#include "env/placeholder_expansion.h"
#include "package/file_info.h"
#include "ui/message_box_rules.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace {

// The agent's pacing (skipped when its publisher chose no pauses): a moment
// after the download prompt, and after the install prompt, before the next
// step shows itself.
constexpr uint32_t kAfterDownloadPromptMs = 500;
constexpr uint32_t kAfterInstallPromptMs = 100;
// The renewed plain agent waits this long for this one to end before it
// starts its own copy; this one gives it a second to start (a pacing pause).
constexpr char kRestartSwitches[] = " /_ZZ=99 /WAIT=10 /TRANSIENT=";
constexpr uint32_t kAfterRestartMs = 1000;

void Step(AgentHost& host, int number) {
  host.TraceStep({" ==== PerformAutoUpdate-", std::to_string(number), " ===="});
}

UpdateTexts ReadTexts(const AgentSettings& settings) {
  UpdateTexts texts;
  for (int key = kFirstUpdateText; key <= kLastUpdateText; ++key)
    texts.Set(key, settings.GetAutoUpdateText(Concat({"s", std::to_string(key)}), ""));
  return texts;
}

// The release's notes as the boxes show them, and the button to the page
// of the full notes.
void ReadNotes(const AgentSettings& settings, UpdateTexts& texts, BoxLink& link) {
  texts.SetNotes(BoundReleaseNotes(settings.ReleaseNotes()).text);
  link.url = settings.ReleaseNotesURL();
  if (!link.url.empty()) link.caption = settings.GetAutoUpdateText(kNotesLinkText, kNotesLinkDefault);
}

// The program that must not run during the update, its placeholders
// expanded with the installation's folders.
std::string RunningProgramPath(const AgentSettings& settings, AgentHost& host) {
  PlaceholderExpansion expansion(host.System());
  expansion.SetBaseFolders(settings.TargetDir(), settings.SharedDir(), settings.AuxiliaryDir());
  return expansion.ExpandPlaceholders(settings.RunningProcess());
}

// Asks (or, forced, tells) before a step; true to go on.
bool Ask(AgentHost& host, const BoxLook& look, bool forced, const std::string& text, const BoxLink& link) {
  if (!forced) return host.BoxWithLink(BoxKind::kConfirm, kBoxWithHeading, text, look, link);
  host.BoxWithLink(BoxKind::kAttention, kBoxNoClose, text, look, link);
  return true;
}

}  // namespace

StopResult ShutDownProcess(AgentContext& context, AgentHost& host, const std::string& path,
                           const std::string& method) {
  const bool was_running = host.IsProcessRunning(path);
  host.Log({"Shut Down Process() - START  (", path, ")  Method: ", method});
  if (method == kShutDownByMessageBox) {
    const std::string request = ReadTexts(context.settings).CloseRequest(FileNamePart(path));
    host.Trace({"s1=", request, "<"});
    const BoxLook look = context.Look();
    while (host.IsProcessRunning(path)) host.Box(BoxKind::kAttention, kBoxWithHeading, request, look);
  }
  Step(host, 8);
  if (method == kShutDownByClose) host.CloseProcessWindow(path);
  if (method == kShutDownByQuit) host.QuitProcessWindow(path);
  if (method == kShutDownByTerminate) host.TerminateProcessByPath(path);
  if (method != kShutDownNone) host.WaitForProcessEnd(path);
  Step(host, 9);
  host.Log({"Shut Down Process() - END"});
  if (!was_running) return StopResult::kNotRunning;
  return host.IsProcessRunning(path) ? StopResult::kStillRuns : StopResult::kEnded;
}

ReleaseTry PerformAutoUpdate(AgentContext& context, AgentHost& host) {
  const AgentSettings& settings = context.settings;
  host.Log({"PerformAutoUpdate() - START"});
  ReleaseTry result{Outcome::Failed("the INFO file names no update file"), true};
  Step(host, 4);
  const std::string source = settings.DownloadURL_UPDATE();
  const std::string update_name = settings.NameOfUpdateFile();
  if (!source.empty() && !update_name.empty()) {
    Step(host, 5);
    UpdateTexts texts = ReadTexts(settings);
    BoxLink link;
    ReadNotes(settings, texts, link);
    const BoxLook look = context.Look();
    const std::string program_name = settings.InfoProgramName();
    const bool install_confirm = settings.RequestConfirmationBeforeInstall();
    bool go = true;
    if (settings.RequestConfirmationBeforeDownload() && !context.Interactive()) {
      const bool forced = settings.RequestConfirmationBeforeDownloadForce();
      go = Ask(host, look, forced, texts.DownloadText(forced, install_confirm, program_name), link);
    }
    PacingPause(context, host, kAfterDownloadPromptMs);
    result = {go ? Outcome::Done() : Outcome::Declined(), false};
    if (go) {
      Step(host, 6);
      context.status = AgentStatus::kFile;
      Notify(context, host, kEventFileDownload, kEventStart);
      const AgentDownload download =
          DownloadFileAU(context, host, source, update_name, DownloadKind::kUpdate);
      result = {download.outcome, download.refused};
      Notify(context, host, kEventFileDownload, kEventEnd);
      if (result.outcome.done() && install_confirm && !context.Interactive()) {
        const bool forced = settings.RequestConfirmationBeforeInstallForce();
        if (!Ask(host, look, forced, texts.InstallText(forced, program_name), link))
          result.outcome = Outcome::Declined();
      }
      PacingPause(context, host, kAfterInstallPromptMs);
    }
    if (result.outcome.done()) {
      Step(host, 7);
      const std::string path = RunningProgramPath(settings, host);
      const StopResult stopped = ShutDownProcess(context, host, path, settings.ShutDownMethod());
      const bool restart = settings.RestartProcess() && stopped == StopResult::kEnded;
      UpdateSetupRequest request;
      request.update_file = ProgramFolderFile(settings.Files().program_folder, update_name);
      request.agent_copy_name = context.own.AgentExeName();
      request.extra_arguments = Concat({"/OriginalInfoFile=\"", settings.Files().info, "\""});
      request.foreground = !settings.BackgroundUpdate();
      context.status = AgentStatus::kSetup;
      Notify(context, host, kEventSetupRun, kEventStart);
      Step(host, 10);
      const bool completed = host.RunUpdateSetup(request);
      Step(host, 11);
      Notify(context, host, kEventSetupRun, kEventEnd);
      if (completed) settings.SetVersionOriginal(settings.VersionNew());
      // Successful or not, the update file has done its work.
      host.RemoveFile(request.update_file);
      result.outcome = completed ? Outcome::Done() : Outcome::Failed("the new setup did not complete");
      bool answer = true;
      if (completed && (settings.InformFinish() || context.Interactive())) {
        if (restart)
          answer = host.BoxWithLink(BoxKind::kConfirm, kBoxPlain, texts.FinishText(true, program_name), look,
                                    link);
        else
          host.BoxWithLink(BoxKind::kAttention, kBoxPlain, texts.FinishText(false, program_name), look, link);
      }
      Step(host, 12);
      host.Trace({BoolToText(restart), " ", BoolToText(answer), " >", path, "<"});
      // The program comes back as the user started it: its path alone, with
      // blanks in it as they are under "Program Files".
      if (restart && answer) host.StartProgram(path, Concat({"\"", path, "\""}), true);
    }
  }
  Step(host, 13);
  host.Log({"PerformAutoUpdate() - END    Result=", BoolToText(result.outcome.done())});
  return result;
}

void ReStartAutoUpdateExe(AgentContext& context, AgentHost& host) {
  host.Log({".. ReStartAutoUpdateExe() - Start"});
  // An agent started for a limited run (a check asked for with "/TEST=")
  // ends as it was told to, without a successor.
  if (context.quit_countdown <= 0) {
    const std::string plain = context.settings.Files().program_folder + context.own.AgentExeName();
    const std::string command =
        Concat({"\"", plain, "\"", kRestartSwitches, context.overrides.EncodeTransientSettings()});
    host.Log({".. WinExec - ", command});
    host.StartProgram(plain, command, false);
    PacingPause(context, host, kAfterRestartMs);
    host.Log({".. PostMessage(WM_DESTROY)"});
    host.EndAgentWindow();
  }
  host.Log({".. ReStartAutoUpdateExe() - End"});
}
