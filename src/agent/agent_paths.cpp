// The agent's file paths.
#include "agent/agent_paths.h"

#include "util/path_ops.h"
#include "util/string_ops.h"

// Only the file-name part of `name` is kept, so a name that carries folders still lands directly
// in the program folder and never outside it.
std::string ProgramFolderFile(std::string_view program_folder, std::string_view name) {
  const std::string file = FileNamePart(name);
  return file.empty() ? std::string() : std::string(program_folder) + file;
}

std::string OriginalIniFile(std::string_view program_folder, std::string_view info_file_name) {
  return Concat({program_folder, FileBaseName(info_file_name, true), ".original"});
}

// An INFO name with no file-name part gives an empty path here, which AgentSettings::Info reads as
// having no INFO file.
std::string InfoIniFile(std::string_view program_folder, std::string_view info_file_name) {
  return ProgramFolderFile(program_folder, info_file_name);
}
