// The state one agent run works with: its own package and path, its
// settings files with the run's overrides, the test mode, the cycle mode,
// its status, the quit countdown and the registered listener. The steps of
// the agent's work (downloads, the update, the notice, the check) get it
// with the host that does their I/O; the check cycle above them owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agent/agent_host.h"
#include "agent/agent_protocol.h"
#include "agent/agent_settings.h"
#include "agent/settings_rules.h"
#include "package/run_pauses.h"

class TGFileInfo;

// A program that registered a window and a message number with the agent
// (kLocalMessage) hears about its steps; a window or message of 0 hears
// nothing.
struct Listener {
  uintptr_t window = 0;
  uint32_t message = 0;
};

class AgentContext {
 public:
  AgentContext(const TGFileInfo& own_package, std::string own_file, const SettingsStore& store);
  AgentContext(const AgentContext&) = delete;
  AgentContext& operator=(const AgentContext&) = delete;

  const TGFileInfo& own;
  const std::string own_path;
  Overrides overrides;
  // Reads through the overrides above.
  const AgentSettings settings;

  bool test_mode = false;
  std::string test_url;
  // The system's tick count at the last reading of the test mode.
  uint32_t test_refresh_tick = 0;
  CycleMode cycle_mode = CycleMode::kNormal;
  AgentStatus status = AgentStatus::kIdle;
  // Ticks left before the agent quits; -1: never.
  int32_t quit_countdown = -1;
  Listener listener;
  // The keys of signed releases the agent's package carries (its option
  // "ReleaseKeys"): with any, the agent acts only on releases signed by one
  // of them. A damaged list counts as keys none of which signs anything.
  bool has_release_keys = false;
  std::vector<release::RawKey> release_keys;
  // The publisher's pacing (the package's option "Pauses"): an agent built
  // with "pauses = none" skips its own pacing pauses.
  setup::Pacing pacing = setup::Pacing::kSpecified;

  // The check that runs in this tick was asked for by the user.
  bool Interactive() const { return cycle_mode == CycleMode::kInteractive; }
  // The base address of a download: the test address in test mode.
  std::string Source(const std::string& configured) const { return test_mode ? test_url : configured; }
  // The look of boxes and windows, read from the ".original" file now.
  BoxLook Look() const;
};

// One of the agent's pacing pauses, with messages running; none when its
// publisher chose no pauses.
void PacingPause(const AgentContext& context, AgentHost& host, uint32_t milliseconds);

// Posts the event to the listener, if one is registered.
void Notify(const AgentContext& context, AgentHost& host, HostEvent event, intptr_t value);
