// Inform mode. Not carried out by this build yet: a check that decides "OK"
// says so in the agent log and nothing is shown.
#include "agent/perform_inform.h"

#include "agent/agent.h"
#include "util/agent_log.h"

bool PerformAutoInform(Agent&) {
  WriteAgentLog("PerformAutoInform() - START ");
  WriteAgentLog("PerformAutoInform() - END FALSE (notices are not shown by this build)");
  return false;
}
