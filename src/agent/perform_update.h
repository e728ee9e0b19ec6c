// Carrying out an update: fetching the new setup, stopping the running
// program the way the INFO file says, running the setup, recording the new
// version, telling the user, restarting what was stopped, and handing over
// to the renewed plain agent.
#pragma once

#include <string>

#include "agent/retry_rules.h"

class AgentContext;
class AgentHost;

// What became of the program the update had to stop.
enum class StopResult {
  kNotRunning,  // it did not run
  kStillRuns,   // it ran, and runs still ("Don't Shut Down")
  kEnded,       // it ran and has ended: it may be started again
};

// Stops the program at `path` as `method` says ("Issue a Message Box",
// "Using WM_CLOSE" ...), and waits for its end unless the method is "Don't
// Shut Down".
StopResult ShutDownProcess(AgentContext& context, AgentHost& host, const std::string& path,
                           const std::string& method);

// Done when the new setup reported a completed update; declined when the
// user said No to a prompt (or aborted the download); failed otherwise: a
// refusal when the INFO file names nothing or the update file was refused
// for what it is, a plain failure when the download or the setup failed.
ReleaseTry PerformAutoUpdate(AgentContext& context, AgentHost& host);

// Starts the plain agent again ("/_ZZ=99 /WAIT=10") and ends this one,
// unless the agent was started for a limited run.
void ReStartAutoUpdateExe(AgentContext& context, AgentHost& host);
