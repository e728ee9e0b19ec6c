// Carrying out an update: fetching the new setup, stopping the running
// program the way the INFO file says, running the setup, recording the new
// version, telling the user, restarting what was stopped, and handing over
// to the renewed plain agent.
#pragma once

class Agent;

// True when the new setup reported a completed update.
bool PerformAutoUpdate(Agent& agent);
// Starts the plain agent again ("/_ZZ=99 /WAIT=10") and ends this one,
// unless the agent was started for a limited run.
void ReStartAutoUpdateExe(Agent& agent);
