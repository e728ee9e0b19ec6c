// "DownloadFileAU": the one way the agent fetches its files (the INFO file
// at every check, the update file, the INFORM file), from a web folder over
// HTTP or from a local or network folder by copying. A received update or
// INFORM file must carry the agent's own product token.
#pragma once

#include <string>

class Agent;

enum class DownloadKind { kInfo = 1, kUpdate = 2, kInform = 3 };

struct AgentDownload {
  bool ok = false;
  // The download's error text (empty on success); the routine's own
  // messages to the user do not go here.
  std::string error;
  // Where the file was kept: the program folder + the name's file-name part.
  std::string target;
};

AgentDownload DownloadFileAU(Agent& agent, const std::string& source, const std::string& name,
                             DownloadKind kind);

// The product token of a received file against the agent's own: the
// package's for an update file, the token field's for an INFORM file; never
// for other kinds. A field that fails its check matches nothing.
bool TokenMatches(const Agent& agent, const std::string& file, DownloadKind kind);
