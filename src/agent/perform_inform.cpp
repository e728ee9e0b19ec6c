// Inform mode: fetch the INFORM file, show its body in the notice window,
// and remember that this version has been announced.
#include "agent/perform_inform.h"

#include <string>

#include "agent/agent_context.h"
#include "agent/agent_download.h"
#include "agent/inform_file.h"
#include "agent/release_check.h"
#include "util/string_ops.h"

namespace {

// Room for a signature after the notice.
constexpr uint64_t kMaxSignatureBytes = 256;

// The body of the file that was fetched; failed when the file is too large
// to be a notice.
Outcome ReadNoticeBody(AgentHost& host, const std::string& file, std::string& body) {
  const std::string content = host.ReadFile(file, kMaxInformBytes + kMaxSignatureBytes + 1);
  if (WithoutSignature(content).size() > kMaxInformBytes) {
    const std::string reason =
        Concat({"the INFORM file is larger than ", std::to_string(kMaxInformBytes), " bytes: ", file});
    host.Log({"ERROR: ", reason});
    return Outcome::Failed(reason);
  }
  // A signed notice is shown without its signature.
  body = ParseInformFile(WithoutSignature(content)).body;
  return Outcome::Done();
}

}  // namespace

ReleaseTry PerformAutoInform(AgentContext& context, AgentHost& host) {
  host.Log({"PerformAutoInform() - START "});
  ReleaseTry result{Outcome::Failed("the INFO file names no notice"), true};
  host.TraceStep({" ==== PerformAutoInform-1 ===="});
  const AgentSettings& settings = context.settings;
  const std::string source = settings.DownloadURL_UPDATE();
  const std::string name = settings.NameOfInformFile();
  if (!source.empty() && !name.empty()) {
    host.TraceStep({" ==== PerformAutoInform-2 ===="});
    context.status = AgentStatus::kFile;
    Notify(context, host, kEventFileDownload, kEventStart);
    const AgentDownload inform = DownloadFileAU(context, host, source, name, DownloadKind::kInform);
    Notify(context, host, kEventFileDownload, kEventEnd);
    result = {inform.outcome, inform.refused};
    if (result.outcome.done()) {
      host.TraceStep({" ==== PerformAutoInform-3 ===="});
      // The file that was fetched and checked: the download keeps only the
      // file-name part of the name, so the name as given may point elsewhere.
      std::string body;
      result = {ReadNoticeBody(host, inform.target, body), true};
      if (result.outcome.done()) {
        NoticeRequest notice;
        notice.caption = settings.GetAutoUpdateText("s34", "New Version");
        notice.button = settings.GetAutoUpdateText("s35", "Download");
        notice.body = body;
        notice.url = settings.DownloadURL_INFORM();
        notice.width = settings.AutoInformW();
        notice.height = settings.AutoInformH();
        if (!host.ShowNotice(notice, context.Look()))
          result = {Outcome::Failed("the notice could not be shown"), false};
      }
      if (result.outcome.done()) settings.SetVersionOriginal(settings.VersionNew());
      host.TraceStep({" ==== PerformAutoInform-4 ===="});
    }
  }
  host.Log({"PerformAutoInform() - END ", (result.outcome.done() ? "TRUE" : "FALSE")});
  return result;
}
