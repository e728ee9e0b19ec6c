// Where the agent keeps its files: everything lies in the program folder
// (the folder of the running agent, which is the installed application's
// folder), under the file-name part of the names the package and the INFO
// file give, so no name can lead out of that folder. Pure.
#pragma once

#include <string>
#include <string_view>

// program folder (with its trailing backslash) + the file-name part of
// `name`; empty when that part is empty.
std::string ProgramFolderFile(std::string_view program_folder, std::string_view name);
// The ".original" file: the INFO file's name cut before its first "." +
// ".original" (MyApp.info gives MyApp.original).
std::string OriginalIniFile(std::string_view program_folder, std::string_view info_file_name);
// The local copy of the INFO file.
std::string InfoIniFile(std::string_view program_folder, std::string_view info_file_name);
