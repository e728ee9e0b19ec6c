// The agent's downloads on Windows.
#include "agent/agent_download.h"

#include "agent/agent.h"
#include "agent/agent_paths.h"
#include "agent/inform_file.h"
#include "net/download_abort.h"
#include "net/error_page.h"
#include "net/inet_http.h"
#include "package/file_info.h"
#include "package/publisher_check.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "util/agent_log.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/scrambled.h"
#include "util/string_ops.h"
#include "util/system_text.h"
#include "util/trace.h"

namespace {

// The text shown when a received file belongs to another product.
constexpr char kWrongFileText[] = "Vkz Hyyjgw Yzzyl!";
// An INFO file is a short settings file; anything larger is not one.
constexpr uint64_t kMaxInfoBytes = 1 << 20;

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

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

// The progress window's ten steps for a copy from a folder, so a confirmed
// download shows its window for a moment however fast the copy was.
void ShowCopySteps(MainWindow& window) {
  window.MainProgressCallback(0, 10, 0, 1);
  for (int step = 0; step < 10; ++step) {
    window.MainProgressCallback(1, 0, 0, 0);
    WaitPumping(0, 300);
  }
  window.MainProgressCallback(0, 0, 0, 1);
}

}  // namespace

bool TokenMatches(const Agent& agent, const std::string& file, DownloadKind kind) {
  const std::string own = agent.Own().ProductToken(false);
  if (kind == DownloadKind::kUpdate) return TokensMatch(TGFileInfo(file).ProductToken(false), own);
  if (kind == DownloadKind::kInform) return TokensMatch(ParseInformFile(ReadFileText(file)).token_field, own);
  return false;
}

AgentDownload DownloadFileAU(Agent& agent, const std::string& source_in, const std::string& name_in,
                             DownloadKind kind) {
  const AgentSettings& settings = agent.Settings();
  MainWindow* window = agent.Window();
  AgentDownload result;
  std::string data;
  const std::string name = FileNamePart(name_in);
  const std::string source = agent.TestMode() ? agent.TestUrl() : source_in;
  std::string path = Concat({source, "\\", name});
  TraceStep({" DownloadFileAU: ", path});
  WriteAgentLog({"TestMode=", TrueFalse(agent.TestMode())});
  WriteAgentLog({"Download START: ", path});
  // The name comes from the package or from the server: only a plain file
  // name may become a file in the program folder.
  if (!IsPlainFileName(name)) {
    WriteAgentLog({"ERROR: not a plain file name: ", name_in});
    return result;
  }
  const bool confirm = settings.RequestConfirmationBeforeDownload();
  const bool show_window = kind == DownloadKind::kUpdate && confirm && !agent.Interactive();
  if (window) {
    if (show_window) window->Show(true);
    window->SetProgressLabel(LabelText(settings, kind), settings.FontName(), settings.CharSet(),
                             settings.FontSize());
  }
  const std::string program_folder = settings.Files().program_folder;
  if (FileExists(path)) {
    if (kind == DownloadKind::kInfo) {
      data = ReadFileText(path, kMaxInfoBytes);
    } else if (FileSizeByName(path) > 0) {
      result.target = ProgramFolderFile(program_folder, name);
      if (!::CopyFileA(path.c_str(), result.target.c_str(), FALSE))
        result.error = Concat({path, ": ", LastErrorText()});
      // A copy that failed leaves nothing that could be taken for the file.
      if (!result.error.empty()) ::DeleteFileA(result.target.c_str());
    }
    if (show_window && window) ShowCopySteps(*window);
  } else if (!agent.TestMode() && InternetConnectedQuiet()) {
    WaitPumping(0, 500);
    path = Concat({source, "/", name});
    SetDownloadAbort(false);
    if (kind != DownloadKind::kInfo) result.target = ProgramFolderFile(program_folder, name);
    HWND owner = agent.Interactive() && window ? window->Handle() : nullptr;
    TProgBar* progress = window ? &window->Progress() : nullptr;
    result.error = HTTP_DownloadFile_Incremental(owner, path, result.target, data, progress).text();
    WaitPumping(0, 500);
  }
  if (show_window && window) window->Show(false);
  WriteAgentLog({"Download END:   ", path});

  if (kind == DownloadKind::kInfo) {
    if (result.error.empty() && !data.empty() && IsHtmlErrorPage(data))
      result.error = ErrorPageMessage("", data, path, "");
    result.ok = result.error.empty() && !data.empty();
    // What failed to arrive is never taken as settings: the local copy then
    // holds nothing, and every key reads its default until the next check.
    WriteToFile(settings.Files().info, result.ok ? data : std::string());
    if (StartsWith("3", result.error, false)) result.error.clear();
    return result;
  }

  if (result.error.empty()) {
    result.ok = true;
    if (!TokenMatches(agent, result.target, kind)) {
      result.ok = false;
      const std::string message = ErrorPageMessage(result.target, "", path, kWrongFileText);
      ::DeleteFileA(result.target.c_str());
      WriteAgentLog({"ERROR: ", message});
      MsgError(0, message, settings.ErrorTitle(), settings.BtnText(), settings.CharSet());
    } else if (kind == DownloadKind::kUpdate) {
      // A signed agent runs only update files its own publisher signed.
      const Outcome checked = CheckPublisher(agent.OwnPath(), result.target,
                                             agent.Own().LangString("WrongPublisher", kWrongPublisherText));
      if (!checked.done()) {
        result.ok = false;
        ::DeleteFileA(result.target.c_str());
        WriteAgentLog({"ERROR: ", checked.text()});
        MsgError(0, checked.text(), settings.ErrorTitle(), settings.BtnText(), settings.CharSet());
      }
    }
  } else if (path.size() > 2 && confirm) {
    std::string message;
    if (DownloadAbortRequested())
      message = settings.GetAutoUpdateText("s3", "File Download Aborted!");
    else if (path[1] == ':' || StartsWith("\\\\", path, false))
      message = Concat({path, "<P><P>", settings.GetAutoUpdateText("s4", "File not Found!")});
    else
      message = Concat({path, "<P><P>", settings.GetAutoUpdateText("s5", "Unable to Download File!")});
    WriteAgentLog({"ATTENTION: ", message});
    MsgAttention(0, message, settings.AttentionTitle(), settings.BtnText(), settings.CharSet());
  }
  return result;
}
