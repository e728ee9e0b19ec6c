// The fallback chains of the special folders. Old systems lack the shell's
// folder functions or the folders they name, so each chain ends in a folder
// built from the Windows folder and the user's profile.
#include "env/system_folders.h"

#include <utility>

#include "util/string_ops.h"

namespace {

// The user's and all users' folders are asked for with the create flag, so
// that a profile that was never used still gets its folder.
int Created(int id) { return id | csidl::kCreateFlag; }

constexpr const char* kProgramsMenu = "Start Menu\\Programs";

}  // namespace

// A path being resolved: each step looks at whether the path in hand is an
// existing folder at that moment.
class SpecialFolders::Chain {
 public:
  Chain(SpecialFolders& folders, std::string primary) : folders_(folders), path_(std::move(primary)) {}

  Chain& ParentWhenExists() {
    if (Exists()) path_ = folders_.Parent(path_);
    return *this;
  }
  // The fallback is asked for only when it is needed: asking may create
  // folders or ask the shell again.
  template <typename Fallback>
  Chain& Else(Fallback fallback) {
    if (!Exists()) path_ = fallback();
    return *this;
  }
  std::string Result(bool add) const { return SetTrailingBackslash(path_, add, folders_.is_lead_byte_); }

 private:
  bool Exists() const { return folders_.sources_.DirExists(path_); }

  SpecialFolders& folders_;
  std::string path_;
};

std::string SpecialFolders::WithBackslash(const std::string& folder) const {
  return SetTrailingBackslash(folder, true, is_lead_byte_);
}

// The folder part, up to and including the last backslash, without its
// trailing backslash: the parent of C:\ProgramData is "C:".
std::string SpecialFolders::Parent(const std::string& path) const {
  const size_t cut = LastBackslash(path, is_lead_byte_);
  return SetTrailingBackslash(cut == std::string::npos ? "" : path.substr(0, cut + 1), false, is_lead_byte_);
}

std::string SpecialFolders::ProfileFallbackDir(bool add) {
  std::string path = Concat({WithBackslash(sources_.WindowsDir()), "Profiles\\", sources_.RegisteredOwner()});
  if (!sources_.DirExists(path)) path = sources_.WindowsDir();
  return SetTrailingBackslash(path, add, is_lead_byte_);
}

// The documents folder's parent `levels` levels up, each step taken only
// while the path in hand exists; else the profile fallback.
std::string SpecialFolders::AboveDocuments(int levels, bool add) {
  Chain chain(*this, sources_.ShellFolderPath(Created(csidl::kPersonal)));
  for (int level = 0; level < levels; ++level) chain.ParentWhenExists();
  return chain.Else([this] { return ProfileFallbackDir(false); }).Result(add);
}

std::string SpecialFolders::UserDir(bool add) { return AboveDocuments(1, add); }
std::string SpecialFolders::DocumentsAndSettingsDir(bool add) { return AboveDocuments(2, add); }

std::string SpecialFolders::AllUsersDir(bool add) {
  return Chain(*this, sources_.ShellFolderPath(Created(csidl::kCommonAppData)))
      .ParentWhenExists()
      .Else([this] { return sources_.WindowsDir(); })
      .Result(add);
}

// A user's folder from the shell, else the folder `name` in the profile.
std::string SpecialFolders::InProfile(int id, const char* name, bool add) {
  return Chain(*this, sources_.ShellFolderPath(Created(id)))
      .Else([this, name] { return ProfileFallbackDir(true) + name; })
      .Result(add);
}

std::string SpecialFolders::UserAppDataDir(bool add) {
  return InProfile(csidl::kAppData, "Application Data", add);
}
std::string SpecialFolders::UserLocalAppDataDir(bool add) {
  return InProfile(csidl::kLocalAppData, "Application Data", add);
}
std::string SpecialFolders::MyDocumentsDir(bool add) {
  return InProfile(csidl::kPersonal, "My Documents", add);
}

// All users' folder from the shell, else the folder `name` in the Windows
// folder.
std::string SpecialFolders::InWindows(int id, const char* name, bool add) {
  return Chain(*this, sources_.ShellFolderPath(Created(id)))
      .Else([this, name] { return WithBackslash(sources_.WindowsDir()) + name; })
      .Result(add);
}

std::string SpecialFolders::AllUsersAppDataDir(bool add) {
  return InWindows(csidl::kCommonAppData, "Application Data", add);
}
std::string SpecialFolders::AllUsersDocumentsDir(bool add) {
  return InWindows(csidl::kCommonDocuments, "Documents", add);
}

// The menus and desktop folders: the shell's special folder, else the folder
// `name` in the user's profile (for the user's own), else in all users'
// folder.
std::string SpecialFolders::InMenus(int id, const char* name, bool user, bool add) {
  Chain chain(*this, sources_.ShellSpecialFolder(id));
  if (user) chain.Else([this, name] { return UserDir(true) + name; });
  return chain.Else([this, name] { return AllUsersDir(true) + name; }).Result(add);
}

std::string SpecialFolders::UserStartMenuDir(bool add) {
  return InMenus(csidl::kStartMenu, "Start Menu", true, add);
}
std::string SpecialFolders::AllUsersStartMenuDir(bool add) {
  return InMenus(csidl::kCommonStartMenu, "Start Menu", false, add);
}
std::string SpecialFolders::UserStartProgramMenuDir(bool add) {
  return InMenus(csidl::kPrograms, kProgramsMenu, true, add);
}
std::string SpecialFolders::AllUsersStartProgramMenuDir(bool add) {
  return InMenus(csidl::kCommonPrograms, kProgramsMenu, false, add);
}
std::string SpecialFolders::UserDesktopDir(bool add) {
  return InMenus(csidl::kDesktopDirectory, "Desktop", true, add);
}
std::string SpecialFolders::AllUsersDesktopDir(bool add) {
  return InMenus(csidl::kCommonDesktopDirectory, "Desktop", false, add);
}

std::string SpecialFolders::System16Dir() {
  const std::string system = sources_.SystemDir();
  // "system32" without its "32" is the 16-bit "system" beside it.
  if (const int at = LastPos("32", system); at > 0) {
    std::string without_32 = system;
    without_32.erase(static_cast<size_t>(at) - 1, 2);
    if (sources_.DirExists(without_32)) return without_32;
  }
  const std::string system16 = Concat({WithBackslash(sources_.WindowsDir()), "System"});
  if (sources_.DirExists(system16)) return system16;
  return system;
}

std::string SpecialFolders::FontDir() {
  const std::string fonts = sources_.RegistryText(kShellFoldersKey, "Fonts");
  if (sources_.DirExists(fonts)) return fonts;
  return Concat({WithBackslash(sources_.WindowsDir()), "Fonts"});
}

std::string SpecialFolders::ProgramFilesDir() {
  return sources_.RegistryText(kWindowsCurrentVersionKey, "ProgramFilesDir");
}

std::string SpecialFolders::CommonFilesDir() {
  return sources_.RegistryText(kWindowsCurrentVersionKey, "CommonFilesDir");
}

std::string SpecialFolders::StartMenuDir() { return sources_.RegistryText(kShellFoldersKey, "Start Menu"); }
