// Names and command lines of the agent's "X_" copy.
#include "agent/x_copy_text.h"

#include "util/path_ops.h"
#include "util/string_ops.h"

std::string XAgentWindowClassName(std::string_view agent_exe_name) {
  // "X_" is put in front of the file name before FileBaseName drops the last extension, so
  // "MyAgent.exe" gives ".AutoUpdate.X_MyAgent".
  return kAgentClassPrefix + FileBaseName(Concat({"X_", agent_exe_name}), false);
}

std::string XCopyPath(std::string_view own_path) {
  const std::string folder = FolderOfFile(own_path);
  const std::string name = Concat({"X_", FileNamePart(own_path)});
  // A path with no folder gives the bare "X_" name. Otherwise the folder gets a trailing backslash
  // first, so "C:\App\MyAgent.exe" gives "C:\App\X_MyAgent.exe".
  return folder.empty() ? name : SetTrailingBackslash(folder, true) + name;
}

std::string XCopyCommandLine(std::string_view x_path, std::string_view transient, std::string_view delay) {
  std::string line(x_path);
  if (!transient.empty()) line += " /TRANSIENTx=" + std::string(transient);
  if (!delay.empty()) line += " /SleepX=" + std::string(delay);
  return line;
}
