// The agent's timer cycle above its steps: the tick that decides when a
// check is due, the settings commands another process sends and the private
// messages the agent receives. The X_ role owns one Agent, with the context
// and the host it drives, for the life of its main window.
#pragma once

#include <cstdint>
#include <string>

#include "agent/agent_context.h"

class Agent {
 public:
  Agent(AgentContext& context, AgentHost& host) : context_(context), host_(host) {}
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Set-up from the agent's own command line: "/TRANSIENTx=" (the overrides
  // its starter passed on) and "/SleepX=" (a delay before the first check).
  void ReadStartSwitches(const std::string& command_tail);

  // "AgentTimerTick": every timer message of the agent's main window.
  void AgentTimerTick();
  // The receivers of kShutDownMessage, kLocalMessage and kAgentMessage; true
  // when the message is handled with `result` and needs no default handling.
  bool OnPrivateMessage(uint32_t message, uint64_t wparam, int64_t lparam, int64_t& result);
  // After the message loop: the listener hears that the agent ends.
  void EndOfLoop() const;

  // The settings commands that another process sends (kAgentMessage).
  int32_t RunSettingsCommand(int32_t code, int32_t argument);
  // "ShotTimeStatus": 0 no check, 1 check, 2 check and it is the run's only
  // one. Clears the forced flag.
  int ShotTimeStatus();

 private:
  AgentContext& context_;
  AgentHost& host_;

  bool busy_ = false;
  bool just_refresh_ = false;
  // Checks are considered only from tick 1 on; "/SleepX=" sets a later start.
  int tick_count_ = kFirstTick;
  bool probing_enabled_ = true;
  bool forced_ = false;

  // The first check can come at the fourth tick, some seconds after start.
  static constexpr int kFirstTick = -3;
};
