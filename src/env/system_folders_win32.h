// The special folders on the running system: the shell's folder functions,
// bound from the system folder on first use, the answers the fallback chains
// of system_folders.h ask for, and the folder the setup was started from.
#pragma once

#include <string>

#include "env/system_folders.h"

// The path SHGetFolderPathA of "SHFolder.dll" gives for the identifier (the
// current path, no access token); empty when the library, the function or
// the call fails.
std::string ShellFolderPath(int id);
// The path SHGetSpecialFolderPathA of "shell32.dll" gives for the identifier
// (without creating it); empty when the library, the function or the call
// fails.
std::string ShellSpecialFolder(int id);

// The chains' questions answered by the shell, the registry and the file
// system of this machine, in the system code page.
class SystemFolderSources final : public FolderSources {
 public:
  std::string ShellFolderPath(int id) override;
  std::string ShellSpecialFolder(int id) override;
  bool DirExists(const std::string& path) override;
  std::string WindowsDir() override;
  std::string SystemDir() override;
  std::string RegisteredOwner() override;
  std::string RegistryText(const std::string& key, const std::string& name) override;
  LeadBytePredicate LeadBytes() override;
};

// The program the setup was started from: the value of "/OriginExe=" on
// this process's command line (the setup engine and the agent's runs get
// it), else the running executable. A value once read is kept.
std::string OriginExe();
// The folder of OriginExe without trailing backslash, kept once known; the
// running executable's folder when OriginExe names none.
std::string OriginDir();
