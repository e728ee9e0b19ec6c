// Tests of the placeholder expansion against a system with fixed answers:
// the installation's folders with the folder rule and its exceptions, every
// placeholder with its value, the date letters on fixed clocks, the removals,
// the collapse of doubled backslashes, relative parts of paths and lists, and
// the order in which the system's folders are asked for.
#include "env/placeholder_expansion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixed_system.h"
#include "util/delimited_list.h"
#include "util/string_ops.h"

namespace {

using namespace std::string_literals;

using fixture::FixedSystem;
using fixture::LexicalFullPath;

// gtest builds a fresh FixedSystem and expansion for each test, so folders that one test overrides
// and questions it records never reach another test.
class PlaceholderExpansionTest : public ::testing::Test {
 protected:
  // These folders have no trailing backslash, and SetBaseFolders keeps them as given. Every
  // backslash that joins a folder to a name in the expected values therefore comes from the folder
  // rule.
  void SetUp() override { expansion_.SetBaseFolders("C:\\Prog\\App", "C:\\Prog\\Common", "D:\\Aux"); }
  std::string Expand(std::string_view text) { return expansion_.ExpandPlaceholders(text); }

  // It answers with fixed folders, names, clock and current folder, which a test may change before
  // expanding. It records each folder, name and full path asked for.
  FixedSystem system_;
  // It is declared after system_ because it keeps a reference to it, and members are built in
  // declaration order.
  PlaceholderExpansion expansion_{system_};
};

struct Case {
  std::string text;
  std::string expected;
};

// Each failure is tagged with its input text, so a failing case among many names itself.
void ExpectExpansions(PlaceholderExpansion& expansion, const std::vector<Case>& cases) {
  for (const auto& [text, expected] : cases) EXPECT_EQ(expansion.ExpandPlaceholders(text), expected) << text;
}

TEST_F(PlaceholderExpansionTest, JoinsTheInstallationsFoldersToWhatFollows) {
  ExpectExpansions(expansion_,
                   {
                       {"<InstallDir>App.exe", "C:\\Prog\\App\\App.exe"},
                       {"<InstallDir>\\App.exe", "C:\\Prog\\App\\App.exe"},
                       {"<InstallDir>\\\\\\App.exe", "C:\\Prog\\App\\App.exe"},
                       {"<installdir>App.exe", "C:\\Prog\\App\\App.exe"},
                       {"<INSTALLCOMMONDIR>Lib\\x.dll", "C:\\Prog\\Common\\Lib\\x.dll"},
                       {"<InstallAuxDir>Aux.exe", "D:\\Aux\\Aux.exe"},
                       // The path ends: at the end of the text, before a blank, before the
                       // character that encloses the whole text.
                       {"<InstallDir>", "C:\\Prog\\App"},
                       {"<InstallDir> -x", "C:\\Prog\\App -x"},
                       {"\"<InstallDir>\"", "\"C:\\Prog\\App\""},
                       {"'<InstallDir>'", "'C:\\Prog\\App'"},
                       {"\"<InstallDir>\\App.exe\"", "\"C:\\Prog\\App\\App.exe\""},
                       // ... but not before a letter or "<" that encloses it.
                       {"a<InstallDir>a", "aC:\\Prog\\App\\a"},
                       {"<<InstallDir><", "<C:\\Prog\\App\\<"},
                       // The first occurrence decides for all of them.
                       {"<InstallDir> <InstallDir>x", "C:\\Prog\\App C:\\Prog\\Appx"},
                       {"<InstallDir>x <InstallDir>", "C:\\Prog\\App\\x C:\\Prog\\App\\"},
                       // The old names; a text that uses them loses the new ones.
                       {"<Application Folder>App.exe", "C:\\Prog\\App\\App.exe"},
                       {"<Application Folder>App.exe <InstallDir>x", "C:\\Prog\\App\\App.exe x"},
                       {"<Common Folder>x <InstallCommonDir>y <InstallAuxDir>z", "C:\\Prog\\Common\\x y z"},
                       {"<Auxiliary Folder>x", "D:\\Aux\\x"},
                       {"<Windows Directory>notepad.exe", "W:\\Windows\\notepad.exe"},
                       {"<System Directory>x.dll <InstallDir>", "S:\\Windows\\system32\\x.dll "},
                       {"<System16 Directory>", "W:\\Windows\\system"},
                       {"<AbsoluteDir>D:\\Tools\\Run.exe", "D:\\Tools\\Run.exe"},
                       {"<AbsoluteDir><AbsoluteDir>D:\\Run.exe", "D:\\Run.exe"},
                   });
}

// Each "<RunTimeDir_n>" for n from 1 to 8 is an empty folder. The folder rule therefore leaves a
// lone backslash when a name follows, and nothing when the path ends, as "<RunTimeDir_3>" ending
// the text becomes "".
TEST_F(PlaceholderExpansionTest, RunTimeFoldersBecomeABackslashOrNothing) {
  ExpectExpansions(expansion_, {
                                   {"<RunTimeDir_1>App.exe", "\\App.exe"},
                                   {"<runtimedir_8> x", " x"},
                                   {"<RunTimeDir_3>", ""},
                                   // Not placeholders of this system: numbers with a leading zero or
                                   // beyond 8.
                                   {"<RunTimeDir_01>App.exe", "<RunTimeDir_01>App.exe"},
                                   {"<RunTimeDir_9>App.exe", "<RunTimeDir_9>App.exe"},
                                   // They count as a change, so the new names go.
                                   {"<RunTimeDir_2>a <InstallDir>b", "\\a b"},
                               });
}

// Names come from the fixed system. The two counters always become "0", and the unused
// placeholders vanish even when nothing stands between them.
TEST_F(PlaceholderExpansionTest, NamesAndFixedValuesReplaceAndUnusedPlaceholdersGo) {
  ExpectExpansions(
      expansion_,
      {
          {"<LoggedUserName>,<UserName>,<CompanyName>,<ComputerName>,<CurrentDomainName>",
           "ann,Ann Owner,Acme,PC1,WORK"},
          {"<username>-<USERNAME>", "Ann Owner-Ann Owner"},
          {"<LastExecutableExitCode>/<ReqFreeDiskSpaceMB>", "0/0"},
          {"a<EnteredUserName><EnteredCompanyName><EnteredSerialNum><EnteredStartProgramMenu>b", "ab"},
          {"a<VendorCompanyName><ProjectName><ProgramDescriptiveName><ProgramVersion><SelectedLanguage>b",
           "ab"},
          {"<UnInstallExePath>x", "x"},
          // Removal brings text together, which is then matched again.
          {"<Program<ProgramVersion>Version>x", "x"},
          // Names of no placeholder here stay.
          {"<Foo>\\x.exe", "<Foo>\\x.exe"},
          {"<Foo>", "<Foo>"},
          {"<InstallDir", "<InstallDir"},
      });
}

// Each placeholder is checked followed by "x", so a folder gains a joining backslash. Drives and
// disks are cut from the first three or two characters with no backslash added: "C:\Prog\App"
// gives "C:\" and "C:".
TEST_F(PlaceholderExpansionTest, EveryFolderPlaceholderHasItsValue) {
  const std::vector<Case> cases = {
      {"<WinDir>", "W:\\Windows\\x"},
      {"<WinSysDir>", "S:\\Windows\\system32\\x"},
      {"<WinSys32Dir>", "S:\\Windows\\system32\\x"},
      {"<WinSys16Dir>", "W:\\Windows\\system\\x"},
      {"<InstallDrive>", "C:\\x"},
      {"<WinDrive>", "W:\\x"},
      {"<WinSysDrive>", "S:\\x"},
      {"<OriginDrive>", "O:\\x"},
      {"<InstallDisk>", "C:x"},
      {"<WinDisk>", "W:x"},
      {"<WinSysDisk>", "S:x"},
      {"<OriginDisk>", "O:x"},
      {"<StartMenuDir>", "C:\\Users\\ann\\Start Menu\\x"},
      {"<ProgramFilesDir>", "C:\\Program Files\\x"},
      {"<CommonFilesDir>", "C:\\Program Files\\Common Files\\x"},
      {"<FontDir>", "W:\\Windows\\Fonts\\x"},
      {"<SrcDir>", "E:\\Agent\\x"},
      {"<OriginDir>", "O:\\Setup\\x"},
      {"<TempDir>", "C:\\Temp\\x"},
      {"<ServiceDir>", "E:\\Agent\\x"},
      {"<UserDir>", "C:\\Users\\ann\\x"},
      {"<UserAppDataDir>", "C:\\Users\\ann\\AppData\\Roaming\\x"},
      {"<UserLocalAppDataDir>", "C:\\Users\\ann\\AppData\\Local\\x"},
      {"<MyDocumentsDir>", "C:\\Users\\ann\\Documents\\x"},
      {"<UserStartMenuDir>", "C:\\Users\\ann\\Menu\\x"},
      {"<UserStartProgramMenuDir>", "C:\\Users\\ann\\Menu\\Programs\\x"},
      {"<UserDesktopDir>", "C:\\Users\\ann\\Desktop\\x"},
      {"<DocumentsAndSettingsDir>", "C:\\Users\\x"},
      {"<AllUsersDir>", "C:\\x"},
      {"<AllUsersAppDataDir>", "C:\\ProgramData\\x"},
      {"<AllUsersDocumentsDir>", "C:\\Users\\Public\\Documents\\x"},
      {"<AllUsersStartMenuDir>", "C:\\ProgramData\\Menu\\x"},
      {"<AllUsersStartProgramMenuDir>", "C:\\ProgramData\\Menu\\Programs\\x"},
      {"<AllUsersDesktopDir>", "C:\\Users\\Public\\Desktop\\x"},
  };
  // Both spellings must give the same value because placeholder names match ignoring ASCII case.
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(Expand(name + "x"), expected) << name;
    EXPECT_EQ(Expand(UpperCaseAscii(name) + "x"), expected) << name;
  }
}

TEST_F(PlaceholderExpansionTest, EmptyAndStoredFoldersJoinWithOneBackslash) {
  // With an empty Program Files folder, "<ProgramFilesDir>App.exe" becomes only the joining
  // backslash and the name, and the bare placeholder ends its path and becomes nothing.
  system_.folders[SystemFolder::kProgramFiles] = "";
  // The UNC folder keeps its trailing backslash, the shared folder is empty and the auxiliary
  // folder is a drive root. The drive and disk of the UNC folder are its first three and two
  // characters.
  expansion_.SetBaseFolders("\\\\srv\\share\\", "", "D:\\");
  ExpectExpansions(expansion_, {
                                   {"<ProgramFilesDir>App.exe", "\\App.exe"},
                                   {"<ProgramFilesDir>", ""},
                                   // A UNC folder keeps its two leading backslashes; the stored trailing
                                   // one and the joining one collapse.
                                   {"<InstallDir>App.exe", "\\\\srv\\share\\App.exe"},
                                   {"<InstallCommonDir>x", "\\x"},
                                   {"<InstallAuxDir>x", "D:\\x"},
                                   {"<InstallDrive>|<InstallDisk>", "\\\\s|\\\\"},
                               });
}

// A doubled backslash already in the text survives unless a placeholder changed the text, because
// CleanPath runs only then. A "<" alone, as in "<x>", is not enough, and the empty text stays
// empty.
TEST_F(PlaceholderExpansionTest, CollapsesOnlyTextsThatChanged) {
  ExpectExpansions(expansion_, {
                                   {"C:\\A\\\\B", "C:\\A\\\\B"},
                                   {"C:\\A\\\\B<x>", "C:\\A\\\\B<x>"},
                                   {"C:\\A\\\\B<InstallDir>", "C:\\A\\BC:\\Prog\\App"},
                                   {"", ""},
                               });
}

// The expected values show the fixed clock at 2024-03-05 14:07:09 with "." as both separators, so
// "/" and ":" of the patterns appear as ".". "<Date=0>": 24 years with six leap days make 8766,
// plus 64 days of 2024, giving 8830. In "<Date=6x>" the eight characters up to "x" go, leaving
// ">".
TEST_F(PlaceholderExpansionTest, DateLetterPicksThePattern) {
  ExpectExpansions(expansion_, {
                                   {"<Date=#>", "05.March.2024"},
                                   {"<Date=0>", "8830"},
                                   {"<Date=1>", "05-03-24"},
                                   {"<Date=2>", "03-05-24"},
                                   {"<Date=3>", "24-03-05"},
                                   {"<Date=4>", "05-03-2024"},
                                   {"<Date=5>", "03-05-2024"},
                                   {"<Date=6>", "2024-03-05"},
                                   {"<Date=7>", "2024-03-05 14.07.09"},
                                   {"log_<date=6>.txt", "log_2024-03-05.txt"},
                                   // Only the first one; another letter or no ">" leaves it.
                                   {"<Date=6>_<Date=6>", "2024-03-05_<Date=6>"},
                                   {"<Date=9>", "<Date=9>"},
                                   {"<Date=6", "<Date=6"},
                                   {"<Date=>", "<Date=>"},
                                   // The character after the letter goes whatever it is.
                                   {"<Date=6x>", "2024-03-05>"},
                               });
}

// Trace of 1999-12-30 23:00: -2 days gives -172800 + 82800 = -90000 seconds, whose absolute value
// truncates to 1 day. 1999-12-31 12:00 is -43200 seconds, which is 0 days.
TEST_F(PlaceholderExpansionTest, DayCountIsWholeDaysFrom2000EitherWay) {
  const std::vector<std::pair<DateTimeParts, std::string>> cases = {
      {{2001, 1, 1, 12, 0, 0}, "366"}, {{2000, 1, 1, 0, 0, 0}, "0"},    {{2000, 1, 1, 23, 59, 59}, "0"},
      {{2000, 1, 2, 0, 0, 0}, "1"},    {{2000, 3, 1, 0, 0, 0}, "60"},  // 2000 is a leap year
      {{1999, 12, 31, 12, 0, 0}, "0"}, {{1999, 12, 30, 23, 0, 0}, "1"},
  };
  for (const auto& [when, expected] : cases) {
    system_.now.parts = when;
    EXPECT_EQ(Expand("<Date=0>"), expected) << when.year << "-" << when.month << "-" << when.day;
  }
}

// Relative parts are resolved against the fixed current folder after the placeholders expand, so
// "<InstallDir>..\Other" is first "C:\Prog\App\..\Other". A list starting with "|" or "," is
// resolved item by item and keeps its separator while no resolved item holds it.
TEST_F(PlaceholderExpansionTest, RelativePartsBecomeFullPaths) {
  ExpectExpansions(expansion_, {
                                   {"C:\\A\\..\\B", "C:\\B"},
                                   {"<InstallDir>..\\Other\\x.exe", "C:\\Prog\\Other\\x.exe"},
                                   {"..\\x.exe", "C:\\x.exe"},
                                   {"|C:\\A\\..\\B|D:\\X|", "|C:\\B|D:\\X|"},
                                   {",C:\\A\\..\\B,D:\\X\\..\\Y,", ",C:\\B,D:\\Y,"},
                                   {"|<InstallDir>..\\a|..\\b|", "|C:\\Prog\\a|C:\\b|"},
                                   // Dots without a backslash next to them are no relative part.
                                   {"C:\\A..B\\x", "C:\\A..B\\x"},
                               });
}

// A replaced item that holds the list's separator moves the list to the
// first separator none of its items holds, as SUB::SetItem does.
TEST_F(PlaceholderExpansionTest, ListsMoveToAFreeSeparatorLikeSetItem) {
  // Every item resolved against this folder holds a comma, which is the separator of the comma
  // lists below.
  system_.current_folder = "C:\\Cur,rent";
  // In the first list the resolved item holds ",", so the list moves to "|". The second already
  // holds "|" and moves to "*". The third holds every candidate, so the separator becomes
  // character 0, and its expected text needs the s literal to keep the zero bytes. The "|" list
  // stays as it is.
  const std::vector<Case> cases = {
      {",x\\..\\a,y\\..\\b,z,", "|C:\\Cur,rent\\a|C:\\Cur,rent\\b|z|"},
      {",a|b,x\\..\\c,", "*a|b*C:\\Cur,rent\\c*"},
      {",a|*^!~@#$&\xff,x\\..\\c,", "\0a|*^!~@#$&\xff\0C:\\Cur,rent\\c\0"s},
      {"|a,b|x\\..\\c|", "|a,b|C:\\Cur,rent\\c|"},
  };
  for (const auto& [list, expected] : cases) {
    EXPECT_EQ(Expand(list), expected) << list;
    // The same as replacing the items one by one.
    std::string by_items = list;
    for (int i = 0; i < SUB::Count(list); ++i) {
      const std::string item = SUB::Item(by_items, i);
      // This is the same relative-part test the expansion uses, with the fixture's lexical
      // resolution in place of the system's.
      if (item.find("..\\") != std::string::npos || item.find("\\..") != std::string::npos)
        by_items = SUB::SetItem(by_items, i, LexicalFullPath(item, system_.current_folder));
    }
    EXPECT_EQ(by_items, expected) << list;
  }
}

TEST_F(PlaceholderExpansionTest, AsksEveryFolderInItsOrderWhenTheTextHasAPlaceholder) {
  // With no "<" and no relative part, the text comes back without any question to the system.
  EXPECT_EQ(Expand("C:\\A\\App.exe"), "C:\\A\\App.exe");
  EXPECT_TRUE(system_.folders_asked.empty());
  EXPECT_TRUE(system_.full_paths_asked.empty());

  // "<Foo>" is no known placeholder, but its "<" alone starts the whole folder pass.
  EXPECT_EQ(Expand("<Foo>"), "<Foo>");
  using F = SystemFolder;
  const std::vector<SystemFolder> expected = {
      F::kWindows,
      F::kSystem,
      F::kSystem16,  // old names
      F::kWindows,
      F::kSystem,
      F::kSystem,
      F::kSystem16,  // <WinDir> ...
      F::kWindows,
      F::kSystem,
      F::kOrigin,
      F::kWindows,
      F::kSystem,
      F::kOrigin,  // drives, disks
      F::kStartMenu,
      F::kProgramFiles,
      F::kCommonFiles,
      F::kFonts,
      F::kProgram,
      F::kOrigin,
      F::kTemp,
      F::kProgram,
      F::kUser,
      F::kUserAppData,
      F::kUserLocalAppData,
      F::kMyDocuments,
      F::kUserStartMenu,
      F::kUserStartProgramMenu,
      F::kUserDesktop,
      F::kDocumentsAndSettings,
      F::kAllUsers,
      F::kAllUsersAppData,
      F::kAllUsersDocuments,
      F::kAllUsersStartMenu,
      F::kAllUsersStartProgramMenu,
      F::kAllUsersDesktop,
  };
  // The questions are the three old system names, the four system names, the three drive folders
  // once for drives and once for disks, then the 22 named folders: 35 in all. The installation's
  // own folders are held by the expansion and never asked for.
  EXPECT_EQ(system_.folders_asked, expected);
  // Names are asked for only when their placeholder occurs.
  EXPECT_TRUE(system_.names_asked.empty());
  // Only the name whose placeholder occurs is asked for, even though every name is looked for.
  Expand("<CurrentDomainName>");
  EXPECT_EQ(system_.names_asked, std::vector<SystemName>{SystemName::kUserDomain});
}

TEST_F(PlaceholderExpansionTest, LongTextsExpandWhole) {
  constexpr int kRepeats = 20000;
  std::string text;
  std::string expected;
  for (int i = 0; i < kRepeats; ++i) {
    // Each repeat gains a joining backslash before the existing two, which CleanPath collapses to
    // one, and loses "<EnteredUserName>". All 20000 repeats must come out whole.
    text += "<InstallDir>\\\\a;<EnteredUserName>";
    expected += "C:\\Prog\\App\\a;";
  }
  EXPECT_EQ(Expand(text), expected);

  std::string list = "|";
  std::string full_list = "|";
  for (int i = 0; i < kRepeats; ++i) {
    list += "D:\\x\\..\\" + std::to_string(i) + "|";
    full_list += "D:\\" + std::to_string(i) + "|";
  }
  // Each "D:\x\..\i" becomes "D:\i", and no resolved item holds "|", so all 20000 items keep the
  // list's separator.
  EXPECT_EQ(Expand(list), full_list);
}

}  // namespace
