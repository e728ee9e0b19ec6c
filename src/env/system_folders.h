// The well-known folders of the user and of all users, the 16-bit system,
// fonts, program-files and common-files folders, each with its chain of
// fallbacks. The decisions are pure: a chain asks FolderSources for the
// shell's answers, the folders of the system, registry values and whether a
// folder exists, so the host tests can play any machine and the Win32 layer
// (system_folders_win32.h) plays the real one.
#pragma once

#include <string>

#include "util/path_ops.h"

// Shell folder identifiers (CSIDL values). kCreateFlag makes the shell create
// the folder when it is missing.
namespace csidl {
inline constexpr int kCreateFlag = 0x8000;
// The user's documents and application data, all users' data and documents.
inline constexpr int kPersonal = 5, kAppData = 26, kLocalAppData = 28, kCommonAppData = 35,
                     kCommonDocuments = 46;
// The menus and desktops of the user and of all users.
inline constexpr int kPrograms = 2, kStartMenu = 11, kDesktopDirectory = 16, kCommonStartMenu = 22,
                     kCommonPrograms = 23, kCommonDesktopDirectory = 25;
}  // namespace csidl

// Registry places of the folders that are read from the registry.
inline constexpr const char* kShellFoldersKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr const char* kWindowsCurrentVersionKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// What the chains ask the system. Every answer that is missing or failed is
// the empty text.
class FolderSources {
 public:
  virtual ~FolderSources() = default;
  // The path SHGetFolderPathA gives for the identifier.
  virtual std::string ShellFolderPath(int id) = 0;
  // The path SHGetSpecialFolderPathA gives for the identifier.
  virtual std::string ShellSpecialFolder(int id) = 0;
  // False for the empty text.
  virtual bool DirExists(const std::string& path) = 0;
  // The Windows and system folders, without trailing backslash.
  virtual std::string WindowsDir() = 0;
  virtual std::string SystemDir() = 0;
  // The registered owner (the logged-on user when none is registered).
  virtual std::string RegisteredOwner() = 0;
  // A text value of the registry, as stored.
  virtual std::string RegistryText(const std::string& key, const std::string& name) = 0;
  // Which bytes open a double-byte character of the code page in use.
  virtual LeadBytePredicate LeadBytes() { return NeverLeadByte; }
};

// The resolvers. Each one with an `add` flag returns its folder ending in
// exactly one backslash when `add` is set and in none otherwise. A chain
// starts with the shell's answer and falls back step by step while the path
// in hand is not an existing folder; its last fallback is returned even when
// that folder does not exist either.
class SpecialFolders {
 public:
  explicit SpecialFolders(FolderSources& sources) : sources_(sources), is_lead_byte_(sources.LeadBytes()) {}

  // The profile folder of old systems: Windows folder\Profiles\owner when
  // that exists, else the Windows folder.
  std::string ProfileFallbackDir(bool add);

  // The user's profile folder, the parent of the documents folder.
  std::string UserDir(bool add);
  // The folder that holds the profiles, the parent of UserDir.
  std::string DocumentsAndSettingsDir(bool add);
  // The parent of the common application-data folder.
  std::string AllUsersDir(bool add);
  std::string UserAppDataDir(bool add);
  std::string UserLocalAppDataDir(bool add);
  std::string AllUsersAppDataDir(bool add);
  std::string MyDocumentsDir(bool add);
  std::string AllUsersDocumentsDir(bool add);
  std::string UserStartMenuDir(bool add);
  std::string AllUsersStartMenuDir(bool add);
  std::string UserStartProgramMenuDir(bool add);
  std::string AllUsersStartProgramMenuDir(bool add);
  std::string UserDesktopDir(bool add);
  std::string AllUsersDesktopDir(bool add);

  // The 16-bit system folder, without trailing backslash.
  std::string System16Dir();
  // The user's fonts folder from the registry when it exists, else the
  // Windows folder's Fonts.
  std::string FontDir();
  // Read from the registry and returned as stored; empty when missing.
  std::string ProgramFilesDir();
  std::string CommonFilesDir();
  std::string StartMenuDir();

 private:
  class Chain;

  std::string AboveDocuments(int levels, bool add);
  std::string InProfile(int id, const char* name, bool add);
  std::string InWindows(int id, const char* name, bool add);
  std::string InMenus(int id, const char* name, bool user, bool add);
  std::string WithBackslash(const std::string& folder) const;
  std::string Parent(const std::string& path) const;

  FolderSources& sources_;
  LeadBytePredicate is_lead_byte_;
};
