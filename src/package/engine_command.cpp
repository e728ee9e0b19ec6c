// The setup engine's command line.
#include "package/engine_command.h"

#include "util/command_line.h"
#include "util/string_ops.h"

namespace setup {

// Prefixes the decimal thread id with "_", so thread 1234 gives "_1234"; EngineCommandLine puts
// the token after " /TH_ID=", and the header's atom and dialog class names take it as a suffix.
std::string RunToken(uint32_t thread_id) { return Concat({"_", std::to_string(thread_id)}); }

// Only the first '*' splits. "Engine.exe* /A*B" keeps "/A*B" as arguments. Without a star,
// substr(0, npos) makes the whole command the file name, and the caller's extra stands alone.
EngineCommand SplitEngineCommand(std::string_view engine_command, std::string_view caller_extra) {
  EngineCommand result;
  const size_t star = engine_command.find('*');
  result.file_name = Trim(engine_command.substr(0, star));
  std::string extra(caller_extra);
  if (star != std::string_view::npos) {
    const std::string own = Trim(engine_command.substr(star + 1));
    // The entry's own arguments are joined after the caller's only when non-empty. The Trim below
    // drops the leading space when the caller gave nothing.
    if (!own.empty()) extra += " " + own;
  }
  result.extra = Trim(extra);
  return result;
}

std::string EnginePath(std::string_view temp_folder, std::string_view engine_file_name) {
  std::string folder(temp_folder);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return Concat({folder, "\\", engine_file_name});
}

std::string EngineCommandLine(const EngineLineInput& input) {
  std::string line = EnginePath(input.temp_folder, input.engine.file_name);
  if (!input.engine.extra.empty()) line += " " + input.engine.extra;
  line += " /TH_ID=" + input.run_token;
  // A plain case-sensitive search: an /OriginExe= already in the extra arguments stays as given
  // and no second one is added.
  if (line.find("/OriginExe=") == std::string::npos) line += " /OriginExe=\"" + input.own_path + "\"";
  if (input.agent_mode) line += " /AutoUpdateProg";
  // The removals come last, so span switches that arrived through the caller's arguments are
  // dropped too.
  line = RemoveSwitch(line, "/SpanCdLvl=");
  line = RemoveSwitch(line, "/SpanDiskFName1=");
  return RemoveSwitch(line, kSpanTempFolderSwitch);
}

}  // namespace setup
