// The placeholder expansion's questions answered by the running system:
// names from the system and its registration data, the special folders, the
// local time with the user's locale, and the system's full-path expansion.
#pragma once

#include <string>

#include "env/system_folders_win32.h"
#include "env/system_values.h"

class SystemValuesWin32 final : public SystemValues {
 public:
  SystemValuesWin32() = default;
  // The special folders refer to this object's own sources.
  SystemValuesWin32(const SystemValuesWin32&) = delete;
  SystemValuesWin32& operator=(const SystemValuesWin32&) = delete;

  std::string Name(SystemName which) override;
  std::string Folder(SystemFolder which) override;
  LocalDateTime Now() override;
  std::string FullPath(const std::string& path) override;
  LeadBytePredicate LeadBytes() override;

 private:
  SystemFolderSources sources_;
  SpecialFolders folders_{sources_};
};
