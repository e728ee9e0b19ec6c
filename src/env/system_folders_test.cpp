// Tests of the special folders' fallback chains on played machines: a
// current system, an old one without the shell's folder function, with and
// without a profile folder, and the 16-bit system and fonts folders.
#include "env/system_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A machine whose shell answers from tables (keyed by the exact identifier
// asked for, create flag included) and whose folders are a set of paths.
class FixedSources : public FolderSources {
 public:
  std::map<int, std::string> shell_folders;
  std::map<int, std::string> system_folders;
  std::set<std::string> existing;
  std::string windows = "C:\\Windows";
  std::string system = "C:\\Windows\\system32";
  std::string owner = "ann";
  std::map<std::pair<std::string, std::string>, std::string> registry;

  std::string ShellFolderPath(int id) override { return Find(shell_folders, id); }
  std::string ShellSpecialFolder(int id) override { return Find(system_folders, id); }
  bool DirExists(const std::string& path) override { return existing.count(path) > 0; }
  std::string WindowsDir() override { return windows; }
  std::string SystemDir() override { return system; }
  std::string RegisteredOwner() override { return owner; }
  std::string RegistryText(const std::string& key, const std::string& name) override {
    const auto found = registry.find({key, name});
    return found == registry.end() ? "" : found->second;
  }

 private:
  static std::string Find(const std::map<int, std::string>& table, int id) {
    const auto found = table.find(id);
    return found == table.end() ? "" : found->second;
  }
};

// A current system: every shell folder exists.
FixedSources CurrentSystem() {
  FixedSources sources;
  sources.shell_folders = {
      {0x8005, "C:\\Users\\ann\\Documents"},      {0x801A, "C:\\Users\\ann\\AppData\\Roaming"},
      {0x801C, "C:\\Users\\ann\\AppData\\Local"}, {0x8023, "C:\\ProgramData"},
      {0x802E, "C:\\Users\\Public\\Documents"},
  };
  sources.system_folders = {
      {11, "C:\\Users\\ann\\Start"},          {22, "C:\\ProgramData\\Start"},
      {2, "C:\\Users\\ann\\Start\\Programs"}, {23, "C:\\ProgramData\\Start\\Programs"},
      {16, "C:\\Users\\ann\\Desktop"},        {25, "C:\\Users\\Public\\Desktop"},
  };
  for (const auto& [id, path] : sources.shell_folders) sources.existing.insert(path);
  for (const auto& [id, path] : sources.system_folders) sources.existing.insert(path);
  // The drive as a folder: "C:" names the drive's current folder, which exists.
  sources.existing.insert({"C:\\Users\\ann", "C:\\Users", "C:", "C:\\Windows"});
  return sources;
}

// An old system without the shell's folder functions ("SHFolder.dll"
// missing, so every lookup answers empty), with or without a profile folder.
FixedSources OldSystem(bool with_profile) {
  FixedSources sources;
  sources.existing = {"C:\\Windows"};
  if (with_profile) sources.existing.insert("C:\\Windows\\Profiles\\ann");
  return sources;
}

// Each resolver on the three machines, without the trailing backslash.
struct ResolverRow {
  std::string (SpecialFolders::*resolve)(bool add);
  std::string current;
  std::string old_with_profile;
  std::string old_without_profile;
};

TEST(SpecialFoldersTest, ResolversOnCurrentAndOldSystems) {
  const std::string profile = "C:\\Windows\\Profiles\\ann";
  const std::vector<ResolverRow> rows = {
      {&SpecialFolders::ProfileFallbackDir, "C:\\Windows", profile, "C:\\Windows"},
      {&SpecialFolders::UserDir, "C:\\Users\\ann", profile, "C:\\Windows"},
      {&SpecialFolders::DocumentsAndSettingsDir, "C:\\Users", profile, "C:\\Windows"},
      // The parent of C:\ProgramData is the drive, without its backslash.
      {&SpecialFolders::AllUsersDir, "C:", "C:\\Windows", "C:\\Windows"},
      {&SpecialFolders::UserAppDataDir, "C:\\Users\\ann\\AppData\\Roaming", profile + "\\Application Data",
       "C:\\Windows\\Application Data"},
      {&SpecialFolders::UserLocalAppDataDir, "C:\\Users\\ann\\AppData\\Local", profile + "\\Application Data",
       "C:\\Windows\\Application Data"},
      {&SpecialFolders::AllUsersAppDataDir, "C:\\ProgramData", "C:\\Windows\\Application Data",
       "C:\\Windows\\Application Data"},
      {&SpecialFolders::MyDocumentsDir, "C:\\Users\\ann\\Documents", profile + "\\My Documents",
       "C:\\Windows\\My Documents"},
      {&SpecialFolders::AllUsersDocumentsDir, "C:\\Users\\Public\\Documents", "C:\\Windows\\Documents",
       "C:\\Windows\\Documents"},
      // Neither start menu exists on the old systems: the all-users one is
      // returned all the same.
      {&SpecialFolders::UserStartMenuDir, "C:\\Users\\ann\\Start", "C:\\Windows\\Start Menu",
       "C:\\Windows\\Start Menu"},
      {&SpecialFolders::AllUsersStartMenuDir, "C:\\ProgramData\\Start", "C:\\Windows\\Start Menu",
       "C:\\Windows\\Start Menu"},
      {&SpecialFolders::UserStartProgramMenuDir, "C:\\Users\\ann\\Start\\Programs",
       "C:\\Windows\\Start Menu\\Programs", "C:\\Windows\\Start Menu\\Programs"},
      {&SpecialFolders::AllUsersStartProgramMenuDir, "C:\\ProgramData\\Start\\Programs",
       "C:\\Windows\\Start Menu\\Programs", "C:\\Windows\\Start Menu\\Programs"},
      {&SpecialFolders::UserDesktopDir, "C:\\Users\\ann\\Desktop", "C:\\Windows\\Desktop",
       "C:\\Windows\\Desktop"},
      {&SpecialFolders::AllUsersDesktopDir, "C:\\Users\\Public\\Desktop", "C:\\Windows\\Desktop",
       "C:\\Windows\\Desktop"},
  };
  FixedSources current = CurrentSystem();
  FixedSources old_with_profile = OldSystem(true);
  FixedSources old_without_profile = OldSystem(false);
  const std::pair<FixedSources*, std::string ResolverRow::*> machines[] = {
      {&current, &ResolverRow::current},
      {&old_with_profile, &ResolverRow::old_with_profile},
      {&old_without_profile, &ResolverRow::old_without_profile},
  };
  for (const auto& [sources, column] : machines) {
    SpecialFolders folders(*sources);
    for (const ResolverRow& row : rows) {
      const std::string& expected = row.*column;
      EXPECT_EQ((folders.*row.resolve)(false), expected);
      // With add, exactly one backslash ends it.
      EXPECT_EQ((folders.*row.resolve)(true), expected + "\\");
    }
  }
}

// A user start menu in the profile is taken before the all-users one.
TEST(SpecialFoldersTest, UserMenuInTheProfileComesFirst) {
  FixedSources sources = OldSystem(true);
  sources.existing.insert("C:\\Windows\\Profiles\\ann\\Start Menu");
  SpecialFolders folders(sources);
  EXPECT_EQ(folders.UserStartMenuDir(false), "C:\\Windows\\Profiles\\ann\\Start Menu");
  EXPECT_EQ(folders.AllUsersStartMenuDir(false), "C:\\Windows\\Start Menu");
}

// A shell folder that names no existing folder counts as missing.
TEST(SpecialFoldersTest, ShellFoldersThatDoNotExistFallBack) {
  FixedSources sources = CurrentSystem();
  sources.existing = {"C:\\Windows", "C:\\Users\\ann\\Desktop", "C:\\Users\\ann\\Documents"};
  sources.system_folders[16] = "C:\\Gone\\Desktop";
  SpecialFolders folders(sources);
  // Documents exist, but not their parent: the profile fallback.
  EXPECT_EQ(folders.UserDir(false), "C:\\Windows");
  EXPECT_EQ(folders.AllUsersAppDataDir(false), "C:\\Windows\\Application Data");
  EXPECT_EQ(folders.UserDesktopDir(true), "C:\\Windows\\Desktop\\");

  // Documents directly under a drive root: the folder holding the profiles
  // would be above the drive, so the profile fallback answers.
  sources.shell_folders[0x8005] = "D:\\Docs";
  sources.existing = {"D:\\Docs", "D:"};
  EXPECT_EQ(folders.DocumentsAndSettingsDir(false), "C:\\Windows");
  EXPECT_EQ(folders.UserDir(false), "D:");
}

// A documents folder whose name ends in a Shift-JIS character with a
// backslash as its trail byte: the parent step cuts at the real backslash.
TEST(SpecialFoldersTest, ParentStepSkipsTrailBytes) {
  struct ShiftJisSources : FixedSources {
    LeadBytePredicate LeadBytes() override {
      return [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    }
  } sources;
  const std::string documents = "C:\\Users\\ann\\Doc\x95\\";
  sources.shell_folders[0x8005] = documents;
  sources.existing = {documents, "C:\\Users\\ann", "C:\\Users"};
  SpecialFolders folders(sources);
  EXPECT_EQ(folders.MyDocumentsDir(false), documents);
  EXPECT_EQ(folders.UserDir(false), "C:\\Users\\ann");
  EXPECT_EQ(folders.DocumentsAndSettingsDir(true), "C:\\Users\\");
}

TEST(SpecialFoldersTest, System16DirIsTheSystemFolderWithoutIts32) {
  struct Case {
    std::string windows;
    std::string system;
    std::set<std::string> existing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"C:\\Windows", "C:\\Windows\\system32", {"C:\\Windows\\system"}, "C:\\Windows\\system"},
      // The last "32" goes.
      {"C:\\Win32", "C:\\Win32\\system32", {"C:\\Win32\\system"}, "C:\\Win32\\system"},
      {"C:\\Windows", "C:\\Windows\\SysWOW64", {"C:\\Windows\\System"}, "C:\\Windows\\System"},
      {"C:\\Windows", "C:\\Windows\\system32", {"C:\\Windows\\System"}, "C:\\Windows\\System"},
      {"C:\\Windows", "C:\\Windows\\system32", {}, "C:\\Windows\\system32"},
      {"C:\\WINNT", "C:\\WINNT\\SYS", {}, "C:\\WINNT\\SYS"},
  };
  for (const auto& c : cases) {
    FixedSources sources;
    sources.windows = c.windows;
    sources.system = c.system;
    sources.existing = c.existing;
    EXPECT_EQ(SpecialFolders(sources).System16Dir(), c.expected) << c.system;
  }
}

TEST(SpecialFoldersTest, RegistryFolders) {
  const std::string shell_folders =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const std::string version = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  FixedSources sources;
  sources.existing = {"D:\\MyFonts"};
  SpecialFolders folders(sources);

  // Fonts: the registry's folder only when it exists.
  EXPECT_EQ(folders.FontDir(), "C:\\Windows\\Fonts");
  sources.registry[{shell_folders, "Fonts"}] = "D:\\Gone";
  EXPECT_EQ(folders.FontDir(), "C:\\Windows\\Fonts");
  sources.registry[{shell_folders, "Fonts"}] = "D:\\MyFonts";
  EXPECT_EQ(folders.FontDir(), "D:\\MyFonts");

  // The others as stored, checked for nothing; empty when missing.
  EXPECT_EQ(folders.ProgramFilesDir(), "");
  sources.registry[{version, "ProgramFilesDir"}] = "C:\\Program Files\\";
  sources.registry[{version, "CommonFilesDir"}] = "C:\\Common";
  sources.registry[{shell_folders, "Start Menu"}] = "C:\\Menu";
  EXPECT_EQ(folders.ProgramFilesDir(), "C:\\Program Files\\");
  EXPECT_EQ(folders.CommonFilesDir(), "C:\\Common");
  EXPECT_EQ(folders.StartMenuDir(), "C:\\Menu");
}

}  // namespace
