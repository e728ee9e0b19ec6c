// Inform mode: instead of installing, the agent fetches the publisher's
// notice (the INFORM file) and shows it with a button that opens the
// download page.
#pragma once

#include <cstdint>

#include "agent/retry_rules.h"

class AgentContext;
class AgentHost;

// A notice is a short text; a larger INFORM file is not shown (the notice
// control would hold the agent's thread for minutes, and may fail).
inline constexpr uint64_t kMaxInformBytes = 1 << 20;

// Done when the notice was shown or the download page opened; the installed
// version then counts as the new one, so the same version is not announced
// again. A refusal when the INFO file names no notice or the notice was
// refused for what it is; a plain failure when it could not be fetched or
// shown.
ReleaseTry PerformAutoInform(AgentContext& context, AgentHost& host);
