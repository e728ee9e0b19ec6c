// Role choice of the stub.
#include "startup/roles.h"

#include "agent/x_copy_text.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

bool ThisIs_Plain_AutoUpdate_Exe(const RoleFacts& facts) {
  return facts.agent_mode && SameTextTrimmed(facts.own_file_name, facts.agent_exe_name);
}

// The own name must be "X_" followed by the agent file name, compared the same tolerant way as the
// plain agent.
bool ThisIs_X_AutoUpdate_Exe(const RoleFacts& facts) {
  return facts.agent_mode && SameTextTrimmed(facts.own_file_name, Concat({"X_", facts.agent_exe_name}));
}

// Level 1 is also the default when "/SpanCdLvl=" is absent, so a first start with the relaunch
// flag is the starter.
bool IsDiskSpanStarter(const RoleFacts& facts) {
  return facts.disk_span_relaunch && facts.span_cd_level == 1;
}

// Only the level decides here; the relaunch flag is not checked.
bool IsDiskSpanCopy(const RoleFacts& facts) { return facts.span_cd_level == 2; }

// The first match wins, so an agent-mode package with the relaunch flag at level 1 is the plain
// agent, not the starter. Levels 2, 3 and above fall through to setup.
Role ChooseRole(const RoleFacts& facts) {
  if (ThisIs_Plain_AutoUpdate_Exe(facts)) return Role::kPlainAgent;
  if (ThisIs_X_AutoUpdate_Exe(facts)) return Role::kXAgent;
  if (IsDiskSpanStarter(facts)) return Role::kDiskSpanStarter;
  return Role::kSetup;
}

// Only the last extension goes: "C:\App\MyAgent.v2.exe" gives ".AutoUpdate.MyAgent.v2".
std::string MainWindowClassName(bool agent_mode, std::string_view exe_path) {
  if (!agent_mode) return std::string(exe_path);
  return kAgentClassPrefix + FileBaseName(exe_path, false);
}
