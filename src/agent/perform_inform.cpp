// Inform mode on Windows: fetch the INFORM file, show its body in the notice
// window, and remember that this version has been announced.
#include "agent/perform_inform.h"

#include <string>

#include "agent/agent.h"
#include "agent/agent_download.h"
#include "agent/inform_file.h"
#include "ui/main_window.h"
#include "ui/notice_window.h"
#include "util/agent_log.h"
#include "util/files.h"
#include "util/trace.h"

namespace {

// The body of the file that was fetched; false, with a log line, when the
// file is too large to be a notice.
bool ReadNoticeBody(const std::string& file, std::string& body) {
  const std::string content = ReadFileText(file, kMaxInformBytes + 1);
  if (content.size() > kMaxInformBytes) {
    WriteAgentLog(
        {"ERROR: the INFORM file is larger than ", std::to_string(kMaxInformBytes), " bytes: ", file});
    return false;
  }
  body = ParseInformFile(content).body;
  return true;
}

bool ShowInformNotice(const Agent& agent, const std::string& body) {
  const AgentSettings& settings = agent.Settings();
  const MainWindow* window = agent.Window();
  return ShowNotice(window != nullptr ? window->Handle() : nullptr,
                    settings.GetAutoUpdateText("s34", "New Version"),
                    settings.GetAutoUpdateText("s35", "Download"), body, settings.DownloadURL_INFORM(),
                    settings.AutoInformW(), settings.AutoInformH(), settings.FontName(), settings.FontSize(),
                    settings.CharSet());
}

}  // namespace

bool PerformAutoInform(Agent& agent) {
  WriteAgentLog("PerformAutoInform() - START ");
  bool result = false;
  TraceStep({" ==== PerformAutoInform-1 ===="});
  const AgentSettings& settings = agent.Settings();
  const std::string source = settings.DownloadURL_UPDATE();
  const std::string name = settings.NameOfInformFile();
  if (!source.empty() && !name.empty()) {
    TraceStep({" ==== PerformAutoInform-2 ===="});
    agent.SetStatus(AgentStatus::kFile);
    agent.Notify(kEventFileDownload, 1);
    const AgentDownload inform = DownloadFileAU(agent, source, name, DownloadKind::kInform);
    agent.Notify(kEventFileDownload, 2);
    if (inform.ok) {
      TraceStep({" ==== PerformAutoInform-3 ===="});
      // The file that was fetched and checked: the download keeps only the
      // file-name part of the name, so the name as given may point elsewhere.
      std::string body;
      if (ReadNoticeBody(inform.target, body)) result = ShowInformNotice(agent, body);
      if (result) settings.SetVersionOriginal(settings.VersionNew());
      TraceStep({" ==== PerformAutoInform-4 ===="});
    }
  }
  WriteAgentLog({"PerformAutoInform() - END ", (result ? "TRUE" : "FALSE")});
  return result;
}
