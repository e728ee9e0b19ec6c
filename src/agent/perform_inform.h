// Inform mode: instead of installing, the agent fetches the publisher's
// notice (the INFORM file) and shows it with a button that opens the
// download page.
#pragma once

class Agent;

// True when the notice was shown or the download page opened.
bool PerformAutoInform(Agent& agent);
