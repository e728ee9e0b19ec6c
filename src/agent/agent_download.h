// "DownloadFileAU": the one way the agent fetches its files (the INFO file
// at every check, the update file, the INFORM file), from a web folder over
// HTTP or from a local or network folder by copying. A received update or
// INFORM file must carry the agent's own product token. What the user is to
// be told of a failure is shown here, as the agent's rules say; the result
// carries the failure marked as shown.
#pragma once

#include <string>

#include "util/outcome.h"

class AgentContext;
class AgentHost;

enum class DownloadKind { kInfo = 1, kUpdate = 2, kInform = 3 };

struct AgentDownload {
  // Done when the file arrived and passed its checks; declined when the user
  // aborted the transfer; failed with the download's error text otherwise.
  Outcome outcome = Outcome::Failed({});
  // Where the file was kept: the program folder + the name's file-name part
  // (empty for the INFO file, which goes to its local copy).
  std::string target;
  // The file arrived and was refused for what it is (another product's
  // token, another publisher's signature, an unsigned release or a wrong
  // hash): fetching the same bytes again would end the same way.
  bool refused = false;
};

AgentDownload DownloadFileAU(AgentContext& context, AgentHost& host, const std::string& source,
                             const std::string& name, DownloadKind kind);

// The product token of a received file against the agent's own: the
// package's for an update file, the token field's for an INFORM file; never
// for other kinds. A field that fails its check matches nothing.
bool TokenMatches(const AgentContext& context, AgentHost& host, const std::string& file, DownloadKind kind);
