// Tests of the special folders and the placeholder expansion on a real
// system: the shell lookups against the shell itself, the resolvers against
// the folders of the Wine prefix's drive C, the registry folders against the
// registry, the origin of a started program with and without "/OriginExe=",
// and whole expansions with the system's own values.
#include "env/system_folders_win32.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "env/placeholder_expansion.h"
#include "env/system_values_win32.h"
#include "util/files.h"
#include "util/path_ops.h"
#include "util/settings.h"
#include "util/string_ops.h"
#include "util/system_info.h"
#include "util/win32_handle.h"
#include "wine_paths.h"

namespace {

// Gives the variable's value, or the empty text when it is not set or does not fit:
// GetEnvironmentVariableA returns the length without the terminator only when the value fits, so a
// value of 1024 characters or more also gives empty.
std::string Environment(const char* name) {
  char value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  return length < sizeof value ? std::string(value, length) : std::string();
}

// Cuts at the last backslash, so "C:\Users\ann\Documents" gives "C:\Users\ann"; a path without any
// backslash comes back whole, since rfind then gives npos.
std::string Parent(const std::string& path) { return path.substr(0, path.rfind('\\')); }

// The folder a "C:\..." path names inside the Wine prefix, reached through
// the Linux root (drive Z:), so that the check does not go through drive C's
// own mapping.
std::string InPrefixDriveC(const std::string& path) {
  const std::string prefix = Environment("WINEPREFIX");
  // Only paths on drive C, in any case, are mapped; anything else gives the empty text, and the
  // check that uses it then fails.
  if (prefix.empty() || !SameTextNoCase(path.substr(0, 3), "C:\\")) return {};
  return fixture::WindowsPath(prefix) + "\\drive_c\\" + path.substr(3);
}

// A folder of the prefix's drive C: it exists there, and its path has no
// trailing backslash.
void ExpectPrefixFolder(const std::string& path) {
  // All three checks run for every path; the trailing-backslash check holds because the callers
  // pass their folders with add unset.
  EXPECT_FALSE(path.empty());
  EXPECT_NE(path.back(), '\\') << path;
  EXPECT_TRUE(DirExists(InPrefixDriveC(path))) << path << " as " << InPrefixDriveC(path);
}

// The shell function called directly, with the same arguments ShellFolderPath passes (no window,
// no token, flag 0), as the reference its answers are compared with.
std::string DirectFolderPath(int id) {
  char path[MAX_PATH] = {};
  return ::SHGetFolderPathA(nullptr, id, nullptr, 0, path) == S_OK ? path : "";
}

// The direct reference for ShellSpecialFolder; FALSE asks the shell not to create the folder.
std::string DirectSpecialFolder(int id) {
  char path[MAX_PATH] = {};
  return ::SHGetSpecialFolderPathA(nullptr, path, id, FALSE) ? path : "";
}

// GetModuleHandleA finds only a module already loaded and does not load it, so this gives empty
// unless ShellFolderPath has bound the library before.
std::string ModulePath(const char* name) {
  char path[MAX_PATH] = {};
  const HMODULE module = ::GetModuleHandleA(name);
  return module != nullptr && ::GetModuleFileNameA(module, path, MAX_PATH) > 0 ? path : "";
}

TEST(ShellFoldersTest, LookupsGiveWhatTheShellSays) {
  // The expected folders are checked inside the prefix, so the test stops at once without one.
  ASSERT_FALSE(Environment("WINEPREFIX").empty());
  // The identifiers SpecialFolders asks with, the create flag included: 0x8005 is 0x8000 | 5
  // (documents), 0x801A is | 26, 0x801C | 28, 0x8023 | 35, 0x802E | 46.
  for (int id : {0x8005, 0x801A, 0x801C, 0x8023, 0x802E}) {
    const std::string path = ShellFolderPath(id);
    EXPECT_EQ(path, DirectFolderPath(id)) << id;
    ExpectPrefixFolder(path);
  }
  // The menu and desktop identifiers go to ShellSpecialFolder as they are, without the create
  // flag, as InMenus passes them.
  for (int id : {2, 11, 16, 22, 23, 25}) {
    const std::string path = ShellSpecialFolder(id);
    EXPECT_EQ(path, DirectSpecialFolder(id)) << id;
    ExpectPrefixFolder(path);
  }
  // An identifier the shell does not know gives the empty text.
  EXPECT_EQ(ShellFolderPath(0x7F), "");
  EXPECT_EQ(ShellSpecialFolder(0x7F), "");
  // The folder library came from the system folder.
  EXPECT_TRUE(SameTextNoCase(ModulePath("shfolder.dll"), SystemDir(true) + "shfolder.dll"))
      << ModulePath("shfolder.dll");
}

TEST(ShellFoldersTest, ResolversNameThePrefixsFolders) {
  SystemFolderSources sources;
  SpecialFolders folders(sources);
  // The expectations come from the shell itself, so they hold whatever folders the prefix uses, as
  // long as each one exists and no fallback is taken.
  const std::string documents = DirectFolderPath(CSIDL_PERSONAL);
  const std::string common_data = DirectFolderPath(CSIDL_COMMON_APPDATA);

  // Parent(documents) matches UserDir only when the documents path has no trailing backslash; the
  // resolver drops one, this helper does not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {folders.UserDir(false), Parent(documents)},
      {folders.DocumentsAndSettingsDir(false), Parent(Parent(documents))},
      {folders.UserAppDataDir(false), DirectFolderPath(CSIDL_APPDATA)},
      {folders.UserLocalAppDataDir(false), DirectFolderPath(CSIDL_LOCAL_APPDATA)},
      {folders.AllUsersAppDataDir(false), common_data},
      {folders.MyDocumentsDir(false), documents},
      {folders.AllUsersDocumentsDir(false), DirectFolderPath(CSIDL_COMMON_DOCUMENTS)},
      {folders.UserStartMenuDir(false), DirectSpecialFolder(CSIDL_STARTMENU)},
      {folders.AllUsersStartMenuDir(false), DirectSpecialFolder(CSIDL_COMMON_STARTMENU)},
      {folders.UserStartProgramMenuDir(false), DirectSpecialFolder(CSIDL_PROGRAMS)},
      {folders.AllUsersStartProgramMenuDir(false), DirectSpecialFolder(CSIDL_COMMON_PROGRAMS)},
      {folders.UserDesktopDir(false), DirectSpecialFolder(CSIDL_DESKTOPDIRECTORY)},
      {folders.AllUsersDesktopDir(false), DirectSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY)},
  };
  for (const auto& [resolved, expected] : cases) {
    EXPECT_EQ(resolved, expected);
    ExpectPrefixFolder(resolved);
  }
  // With add set the profile folder ends in exactly one backslash; the prefix names its profiles
  // folder in lower case, hence the case-free comparison.
  EXPECT_TRUE(SameTextNoCase(folders.UserDir(true), "C:\\users\\" + UserName() + "\\"))
      << folders.UserDir(true);
  EXPECT_TRUE(SameTextNoCase(folders.DocumentsAndSettingsDir(true), "C:\\users\\"));
  // The common data folder is C:\ProgramData: its parent is the drive.
  EXPECT_TRUE(SameTextNoCase(common_data, "C:\\ProgramData")) << common_data;
  // The parent step keeps "C:" without a backslash, and add then gives "C:\".
  EXPECT_EQ(folders.AllUsersDir(false), "C:");
  EXPECT_EQ(folders.AllUsersDir(true), "C:\\");
}

TEST(ShellFoldersTest, System16DirIsTheSystemFolderBesideSystem32) {
  SystemFolderSources sources;
  const std::string system16 = SpecialFolders(sources).System16Dir();
  // The expected 16-bit folder is derived from this layout, so the test stops when the system
  // folder is not the Windows folder's system32.
  ASSERT_TRUE(SameTextNoCase(SystemDir(false), WindowsDir(true) + "system32")) << SystemDir(false);
  EXPECT_TRUE(SameTextNoCase(system16, WindowsDir(true) + "system")) << system16;
  ExpectPrefixFolder(system16);
}

// Sets a value of the user's shell-folders key for the test and puts the old
// one back afterwards.
class SavedShellFolder {
 public:
  explicit SavedShellFolder(std::string name) : name_(std::move(name)) {
    // The marker default lets the destructor tell a value that was absent from one that was set,
    // even to the empty text.
    saved_ = ReadRegString(kShellFoldersKey, name_, kMissing, kUse64BitRegistryView);
  }
  SavedShellFolder(const SavedShellFolder&) = delete;
  SavedShellFolder& operator=(const SavedShellFolder&) = delete;
  // Puts the old value back, or deletes the value the test created; this also runs when an
  // expectation failed.
  ~SavedShellFolder() {
    if (saved_ != kMissing) {
      Set(saved_);
    } else if (const RegKey key = Open(); key) {
      ::RegDeleteValueA(key.Get(), name_.c_str());
    }
  }
  // The size given includes the terminating null, as REG_SZ data is stored with it; a failed
  // ASSERT returns from Set only, not from the test.
  void Set(const std::string& value) const {
    const RegKey key = Open();
    ASSERT_TRUE(key);
    ASSERT_EQ(
        ::RegSetValueExA(key.Get(), name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1)),
        ERROR_SUCCESS);
  }

 private:
  static constexpr const char* kSubKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  static constexpr const char* kMissing = "\x01";
  // RegCreateKeyExA also creates the key when it is missing; its result is not checked here, and
  // Set and the destructor test the returned key instead. Setting and deleting values need only
  // KEY_SET_VALUE.
  static RegKey Open() {
    HKEY key = nullptr;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    return RegKey(key);
  }
  std::string name_;
  std::string saved_;
};

TEST(ShellFoldersTest, RegistryFoldersAreReadAsStored) {
  SystemFolderSources sources;
  SpecialFolders folders(sources);
  const std::string version = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  // The default "?" differs from the resolver's empty answer, so a missing value shows as a
  // mismatch.
  EXPECT_EQ(folders.ProgramFilesDir(), ReadRegString(version, "ProgramFilesDir", "?", false));
  EXPECT_EQ(folders.CommonFilesDir(), ReadRegString(version, "CommonFilesDir", "?", false));
  EXPECT_TRUE(SameTextNoCase(folders.ProgramFilesDir(), "C:\\Program Files")) << folders.ProgramFilesDir();
  ExpectPrefixFolder(folders.ProgramFilesDir());
  ExpectPrefixFolder(folders.CommonFilesDir());
  EXPECT_EQ(folders.StartMenuDir(), ReadRegString(kShellFoldersKey, "Start Menu", "", false));

  // Declared before the first Set, so the user's real fonts value comes back when the test ends.
  const SavedShellFolder fonts("Fonts");
  fonts.Set(WindowsDir(true) + "Fonts");
  EXPECT_EQ(folders.FontDir(), WindowsDir(true) + "Fonts");
  ExpectPrefixFolder(folders.FontDir());
  // A fonts folder that does not exist is not taken.
  fonts.Set("C:\\no such fonts folder");
  EXPECT_EQ(folders.FontDir(), WindowsDir(true) + "Fonts");
  // The test's own folder surely exists, so FontDir takes the registry value as stored.
  fonts.Set(ProgramDir(false));
  EXPECT_EQ(folders.FontDir(), ProgramDir(false));
}

// The origin as a started program reports it (see tests/wine/origin_probe.cpp).
struct Origin {
  std::string exe;
  std::string dir;
};

class OriginTest : public ::testing::Test {
 protected:
  // The probe must lie beside the test executable.
  std::string Probe() const { return ProgramDir(true) + "origin_probe.exe"; }

  // Runs the probe with the arguments; what it printed, both rounds alike.
  Origin Run(const std::string& arguments) const {
    // The process id keeps the output files of runs at the same time apart.
    const std::string output =
        TempDir(true) + "dvx_origin_probe_" + std::to_string(::GetCurrentProcessId()) + ".txt";
    // The handle is inheritable, and CreateProcessA is told to inherit handles, so the probe
    // writes into this file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    {
      // The inner block closes the file and the process handles before the output is read.
      FileHandle out(::CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, CREATE_ALWAYS, 0, nullptr));
      EXPECT_TRUE(out.Valid());
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = out.Get();
      startup.hStdError = out.Get();
      PROCESS_INFORMATION process{};
      std::string line = "\"" + Probe() + "\" " + arguments;
      EXPECT_TRUE(::CreateProcessA(Probe().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &process));
      const KernelHandle process_handle(process.hProcess);
      const KernelHandle thread_handle(process.hThread);
      // Waits at most 60000 ms, that is 60 seconds.
      EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    }
    const std::string text = ReplaceStr(ReadFileText(output), "\r\n", "\n");
    ::DeleteFileA(output.c_str());
    const Origin origin{TextBefore(TextAfter(text, "OriginExe="), "\n"),
                        TextBefore(TextAfter(text, "OriginDir="), "\n")};
    const std::string round = "OriginExe=" + origin.exe + "\nOriginDir=" + origin.dir + "\n";
    // The output must be exactly the same two lines twice, so a second reading in the probe that
    // differs from the first fails here.
    EXPECT_EQ(text, round + round);
    return origin;
  }
};

TEST_F(OriginTest, OriginIsTheSwitchsProgramElseTheRunningOne) {
  struct Case {
    std::string arguments;
    std::string exe;
    std::string dir;
  };
  // An empty switch value falls back to the probe itself; a quoted value keeps its spaces among
  // other switches; the lower-case switch is matched; "D:\Setup.exe" gives the bare drive "D:".
  const std::vector<Case> cases = {
      {"", Probe(), ProgramDir(false)},
      {"/OriginExe=", Probe(), ProgramDir(false)},
      {"/OriginExe=D:\\Setup\\Setup.exe", "D:\\Setup\\Setup.exe", "D:\\Setup"},
      {"/X=1 /OriginExe=\"C:\\My Setups\\Setup.exe\" /Y", "C:\\My Setups\\Setup.exe", "C:\\My Setups"},
      {"/originexe=D:\\Setup.exe", "D:\\Setup.exe", "D:"},
      // A bare file name has no folder: the running program's folder.
      {"/OriginExe=Setup.exe", "Setup.exe", ProgramDir(false)},
  };
  for (const auto& c : cases) {
    const Origin origin = Run(c.arguments);
    EXPECT_TRUE(SameTextNoCase(origin.exe, c.exe)) << c.arguments << ": " << origin.exe;
    EXPECT_TRUE(SameTextNoCase(origin.dir, c.dir)) << c.arguments << ": " << origin.dir;
  }
}

TEST(SystemExpansionTest, ExpandsWithTheSystemsValues) {
  SystemValuesWin32 system;
  PlaceholderExpansion expansion(system);
  expansion.SetBaseFolders("C:\\Prog\\App", "", "");
  SystemFolderSources sources;
  SpecialFolders folders(sources);

  // <WinDir> expands with its trailing backslash, so text follows it directly.
  EXPECT_EQ(expansion.ExpandPlaceholders("<WinDir>notepad.exe"), WindowsDir(true) + "notepad.exe");
  EXPECT_EQ(expansion.ExpandPlaceholders("<WinSys16Dir>"), folders.System16Dir());
  // The backslash after the placeholder is not doubled: one backslash joins the folder and "App".
  EXPECT_EQ(expansion.ExpandPlaceholders("<UserAppDataDir>\\App\\x.ini"),
            folders.UserAppDataDir(true) + "App\\x.ini");
  EXPECT_EQ(expansion.ExpandPlaceholders("\"<InstallDir>\\App.exe\" <LoggedUserName>"),
            "\"C:\\Prog\\App\\App.exe\" " + UserName());
  // The test runs without "/OriginExe=": the origin is the test itself.
  EXPECT_EQ(expansion.ExpandPlaceholders("<OriginDir>x"), ProgramDir(true) + "x");
  // The expectation has ".." folded with the folder before it, while in the next case "." stays as
  // written.
  EXPECT_EQ(expansion.ExpandPlaceholders("<SrcDir>..\\x.exe"), Parent(ProgramDir(false)) + "\\x.exe");
  EXPECT_EQ(expansion.ExpandPlaceholders("|C:\\A\\..\\B|C:\\A\\.\\C|"), "|C:\\B|C:\\A\\.\\C|");
}

std::string DateFormat(const char* picture) {
  char text[80] = {};
  return ::GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, picture, text, sizeof text) > 0 ? text : "";
}

TEST(SystemExpansionTest, DateTextUsesTheLocalesMonthNameAndSeparator) {
  SystemValuesWin32 system;
  PlaceholderExpansion expansion(system);
  char separator[8] = {};
  // The count includes the terminator, so more than 1 means a separator of at least one character.
  ASSERT_GT(::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator), 1);
  // Read again when the day changed between the readings.
  std::string expected;
  std::string text;
  // A second round runs only when the texts differ, for instance when midnight passed between
  // expanding and formatting; two rounds at most.
  for (int round = 0; round < 2 && (expected.empty() || text != expected); ++round) {
    text = expansion.ExpandPlaceholders("<Date=#>");
    expected = DateFormat("dd") + separator + DateFormat("MMMM") + separator + DateFormat("yyyy");
  }
  EXPECT_EQ(text, expected);
}

}  // namespace
