// The update on Windows: prompts, the download, the shut-down of the running
// program, the setup run, the finish notice and the restarts.
#include "agent/perform_update.h"

#include "agent/agent.h"
#include "agent/agent_download.h"
#include "agent/agent_paths.h"
#include "agent/process_analyser.h"
#include "agent/update_texts.h"
#include "env/placeholder_expansion.h"
#include "env/system_values_win32.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "package/setup_run.h"
#include "package/temp_folder.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "util/agent_log.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/process_start.h"
#include "util/string_ops.h"
#include "util/trace.h"

namespace {

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

void Step(int number) { TraceStep({" ==== PerformAutoUpdate-", std::to_string(number), " ===="}); }

// The texts of this update, with the agent's look for its boxes.
class UpdateDialogue {
 public:
  explicit UpdateDialogue(const AgentSettings& settings) : settings_(settings), texts_(ReadTexts(settings)) {}

  const UpdateTexts& Texts() const { return texts_; }
  bool Confirm(MsgBoxMode mode, const std::string& text) const {
    return MsgConfirm(mode, text, settings_.ConfirmTitle(), settings_.BtnText(), settings_.CharSet());
  }
  void Tell(MsgBoxMode mode, const std::string& text) const {
    MsgAttention(mode, text, settings_.AttentionTitle(), settings_.BtnText(), settings_.CharSet());
  }

 private:
  static UpdateTexts ReadTexts(const AgentSettings& settings) {
    UpdateTexts texts;
    for (int key : {11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
      texts.Set(key, settings.GetAutoUpdateText(Concat({"s", std::to_string(key)}), ""));
    return texts;
  }

  const AgentSettings& settings_;
  UpdateTexts texts_;
};

// The program that must not run during the update, its placeholders
// expanded with the installation's folders.
std::string RunningProgramPath(const AgentSettings& settings) {
  SystemValuesWin32 system;
  PlaceholderExpansion expansion(system);
  expansion.SetBaseFolders(settings.TargetDir(), settings.SharedDir(), settings.AuxiliaryDir());
  return expansion.ExpandPlaceholders(settings.RunningProcess());
}

// Stops the running program the way the INFO file says; 0 it was not
// running, 1 it still runs, 2 it ran and has ended.
int ShutDownProcess(const std::string& path, const std::string& method, const UpdateDialogue& dialogue) {
  int was_running = IsProcessRunning(path) ? 1 : 0;
  WriteAgentLog({"Shut Down Process() - START  (", path, ")  Method: ", method});
  if (method == kShutDownByMessageBox) {
    const std::string request = dialogue.Texts().CloseRequest(FileNamePart(path));
    Trace({"s1=", request, "<"});
    while (IsProcessRunning(path)) dialogue.Tell(0, request);
  }
  Step(8);
  if (method == kShutDownByClose) CloseProcessWindow(path);
  if (method == kShutDownByQuit) QuitProcessWindow(path);
  if (method == kShutDownByTerminate) TerminateProcessByPath(path);
  if (method != kShutDownNone) WaitForProcessEnd(path, 0);
  Step(9);
  WriteAgentLog("Shut Down Process() - END");
  if (was_running == 1 && !IsProcessRunning(path)) was_running = 2;
  return was_running;
}

}  // namespace

bool PerformAutoUpdate(Agent& agent) {
  const AgentSettings& settings = agent.Settings();
  WriteAgentLog("PerformAutoUpdate() - START");
  bool result = false;
  Step(4);
  const std::string source = settings.DownloadURL_UPDATE();
  const std::string update_name = settings.NameOfUpdateFile();
  if (!source.empty() && !update_name.empty()) {
    Step(5);
    const UpdateDialogue dialogue(settings);
    const UpdateTexts& texts = dialogue.Texts();
    const std::string program_name = settings.InfoProgramName();
    const bool install_confirm = settings.RequestConfirmationBeforeInstall();
    const bool download_forced = settings.RequestConfirmationBeforeDownloadForce();
    bool go = true;
    if (settings.RequestConfirmationBeforeDownload() && !agent.Interactive()) {
      const std::string text = texts.DownloadText(download_forced, install_confirm, program_name);
      if (download_forced)
        dialogue.Tell(2, text);
      else
        go = dialogue.Confirm(0, text);
    }
    WaitPumping(0, 500);
    if (go) {
      Step(6);
      agent.SetStatus(AgentStatus::kFile);
      agent.Notify(kEventFileDownload, 1);
      go = DownloadFileAU(agent, source, update_name, DownloadKind::kUpdate).ok;
      agent.Notify(kEventFileDownload, 2);
      if (go && install_confirm && !agent.Interactive()) {
        const bool forced = settings.RequestConfirmationBeforeInstallForce();
        const std::string text = texts.InstallText(forced, program_name);
        if (forced)
          dialogue.Tell(2, text);
        else
          go = dialogue.Confirm(0, text);
      }
      WaitPumping(0, 100);
    }
    if (go) {
      Step(7);
      const std::string path = RunningProgramPath(settings);
      const int was_running = ShutDownProcess(path, settings.ShutDownMethod(), dialogue);
      const bool restart = settings.RestartProcess() && was_running == 2;
      const std::string update_file = ProgramFolderFile(settings.Files().program_folder, update_name);
      const std::string extra = Concat({"/OriginalInfoFile=\"", settings.Files().info, "\""});
      RunContext& run = agent.Run();
      agent.SetStatus(AgentStatus::kSetup);
      agent.Notify(kEventSetupRun, 1);
      Step(10);
      result = RunSetup(run, run.folders.TempFolder(), update_file, agent.Own().AgentExeName(), extra,
                        !settings.BackgroundUpdate());
      run.folders.DeleteTempFolder();
      Step(11);
      agent.Notify(kEventSetupRun, 2);
      if (result) settings.SetVersionOriginal(settings.VersionNew());
      // Successful or not, the update file has done its work.
      ::DeleteFileA(update_file.c_str());
      bool answer = true;
      if (result && (settings.InformFinish() || agent.Interactive())) {
        if (restart)
          answer = dialogue.Confirm(1, texts.FinishText(true, program_name));
        else
          dialogue.Tell(1, texts.FinishText(false, program_name));
      }
      Step(12);
      Trace({TrueFalse(restart), " ", TrueFalse(answer), " >", path, "<"});
      // The program comes back as the user started it: its path alone, with
      // blanks in it as they are under "Program Files".
      if (restart && answer) StartProgram(path, Concat({"\"", path, "\""}), SW_SHOW);
    }
  }
  Step(13);
  WriteAgentLog({"PerformAutoUpdate() - END    Result=", TrueFalse(result)});
  return result;
}

void ReStartAutoUpdateExe(Agent& agent) {
  WriteAgentLog(".. ReStartAutoUpdateExe() - Start");
  // An agent started for a limited run (a check asked for with "/TEST=")
  // ends as it was told to, without a successor.
  if (agent.QuitCountdown() <= 0) {
    const std::string plain = agent.Settings().Files().program_folder + agent.Own().AgentExeName();
    const std::string command = Concat(
        {"\"", plain, "\" /_ZZ=99 /WAIT=10 /TRANSIENT=", agent.RunOverrides().EncodeTransientSettings()});
    WriteAgentLog({".. WinExec - ", command});
    StartProgram(plain, command, SW_HIDE);
    WaitPumping(0, 1000);
    WriteAgentLog(".. PostMessage(WM_DESTROY)");
    if (MainWindow* window = agent.Window()) ::PostMessageA(window->Handle(), WM_DESTROY, 0, 0);
  }
  WriteAgentLog(".. ReStartAutoUpdateExe() - End");
}
