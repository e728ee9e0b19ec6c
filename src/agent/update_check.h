// One update check with all its consequences ("PerformShot"): the INFO file
// is fetched, the check decides whether its new setup applies, and the update
// or the notice follows; an interactive check tells the user why nothing
// happened. Also the plain refresh of the INFO file and the check prompt.
#pragma once

#include "util/outcome.h"

class AgentContext;
class AgentHost;

// "GetOkToPerformAU": done exactly when the check code is 6 (OK); otherwise
// failed with "code - reason" ("3 - New version is not higher then old
// version"). The code and reason go to the trace and the agent log.
Outcome GetOkToPerformAU(AgentContext& context, AgentHost& host, bool info_downloaded);

// "ConfirmCheck": the check prompt; true when the user said Yes.
bool ConfirmCheck(AgentContext& context, AgentHost& host);

// "PerformShot".
void PerformShot(AgentContext& context, AgentHost& host);

// "JustDownloadInfoFile".
void JustDownloadInfoFile(AgentContext& context, AgentHost& host);

// "RefreshTestMode": reads the registry when forced or 30 s after the last
// reading; returns whether test mode is on.
bool RefreshTestMode(AgentContext& context, AgentHost& host, bool force);
