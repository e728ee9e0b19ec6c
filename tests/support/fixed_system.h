// A system with fixed answers for code that asks the system for its folders,
// names, clock and full paths: known values on distinct drives, so that a
// value given in another one's place shows, and a record of what was asked
// for, in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "env/system_values.h"

namespace fixture {

// Resolves "." and ".." the way the system's full-path expansion does, for
// drive paths, rooted paths and paths relative to `current`.
std::string LexicalFullPath(const std::string& path, const std::string& current);

class FixedSystem : public SystemValues {
 public:
  std::map<SystemName, std::string> names = {
      {SystemName::kLoggedOnUser, "ann"},
      {SystemName::kRegisteredOwner, "Ann Owner"},
      {SystemName::kRegisteredOrganization, "Acme"},
      {SystemName::kComputer, "PC1"},
      {SystemName::kUserDomain, "WORK"},
  };
  // Distinct drives for the Windows, system, origin and program folders, so
  // that a placeholder given another one's value shows.
  std::map<SystemFolder, std::string> folders = {
      {SystemFolder::kWindows, "W:\\Windows"},
      {SystemFolder::kSystem, "S:\\Windows\\system32"},
      {SystemFolder::kSystem16, "W:\\Windows\\system"},
      {SystemFolder::kStartMenu, "C:\\Users\\ann\\Start Menu\\"},  // as stored in the registry
      {SystemFolder::kProgramFiles, "C:\\Program Files"},
      {SystemFolder::kCommonFiles, "C:\\Program Files\\Common Files"},
      {SystemFolder::kFonts, "W:\\Windows\\Fonts"},
      {SystemFolder::kProgram, "E:\\Agent"},
      {SystemFolder::kOrigin, "O:\\Setup"},
      {SystemFolder::kTemp, "C:\\Temp"},
      {SystemFolder::kUser, "C:\\Users\\ann"},
      {SystemFolder::kUserAppData, "C:\\Users\\ann\\AppData\\Roaming"},
      {SystemFolder::kUserLocalAppData, "C:\\Users\\ann\\AppData\\Local"},
      {SystemFolder::kMyDocuments, "C:\\Users\\ann\\Documents"},
      {SystemFolder::kUserStartMenu, "C:\\Users\\ann\\Menu"},
      {SystemFolder::kUserStartProgramMenu, "C:\\Users\\ann\\Menu\\Programs"},
      {SystemFolder::kUserDesktop, "C:\\Users\\ann\\Desktop"},
      {SystemFolder::kDocumentsAndSettings, "C:\\Users"},
      {SystemFolder::kAllUsers, "C:"},
      {SystemFolder::kAllUsersAppData, "C:\\ProgramData"},
      {SystemFolder::kAllUsersDocuments, "C:\\Users\\Public\\Documents"},
      {SystemFolder::kAllUsersStartMenu, "C:\\ProgramData\\Menu"},
      {SystemFolder::kAllUsersStartProgramMenu, "C:\\ProgramData\\Menu\\Programs"},
      {SystemFolder::kAllUsersDesktop, "C:\\Users\\Public\\Desktop"},
  };
  // 5 March 2024, 14:07:09, with separators other than the defaults.
  LocalDateTime now{{2024, 3, 5, 14, 7, 9}, "March", '.', '.'};
  std::string current_folder = "C:\\Work";

  std::vector<SystemName> names_asked;
  std::vector<SystemFolder> folders_asked;
  std::vector<std::string> full_paths_asked;

  std::string Name(SystemName which) override {
    names_asked.push_back(which);
    return names.at(which);
  }
  std::string Folder(SystemFolder which) override {
    folders_asked.push_back(which);
    return folders.at(which);
  }
  LocalDateTime Now() override { return now; }
  std::string FullPath(const std::string& path) override {
    full_paths_asked.push_back(path);
    return LexicalFullPath(path, current_folder);
  }
};

}  // namespace fixture
