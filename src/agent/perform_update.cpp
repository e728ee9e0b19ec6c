// The update. Not carried out by this build yet: a check that decides "OK"
// says so in the agent log and nothing is changed.
#include "agent/perform_update.h"

#include "agent/agent.h"
#include "util/agent_log.h"

bool PerformAutoUpdate(Agent&) {
  WriteAgentLog("PerformAutoUpdate() - START");
  WriteAgentLog("PerformAutoUpdate() - END    Result=FALSE (updates are not carried out by this build)");
  return false;
}

void ReStartAutoUpdateExe(Agent&) {}
