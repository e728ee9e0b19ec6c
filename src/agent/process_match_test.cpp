// Path matching of the process search: full path, bare file name, short
// forms from a lookup table, quotes and blanks, and paths that must match
// nothing.
#include "agent/process_match.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "util/string_ops.h"

namespace {

// Short forms as a volume with 8.3 names would give them, whatever the
// letter case asked; a path missing here has none (the file does not exist).
std::string ShortForm(const std::string& path) {
  static const std::map<std::string, std::string> forms = {
      {"C:\\PROGRAM FILES\\DUNVEX APP\\APP.EXE", "C:\\PROGRA~1\\DUNVEX~1\\App.exe"},
      {"C:\\PROGRA~1\\DUNVEX~1\\APP.EXE", "C:\\PROGRA~1\\DUNVEX~1\\App.exe"},
      {"C:\\OTHER PLACE\\APP.EXE", "C:\\OTHERP~1\\App.exe"},
  };
  const auto found = forms.find(UpperCaseAscii(path));
  return found == forms.end() ? "" : found->second;
}

const ProcessImage kInstalled{"C:\\Program Files\\Dunvex App\\App.exe", "App.exe"};
const ProcessImage kElsewhere{"C:\\Other Place\\App.exe", "App.exe"};
const ProcessImage kUnnamed{"", ""};
// A process whose short form cannot be had either.
const ProcessImage kNoShortForm{"C:\\Gone\\Tool.exe", "Tool.exe"};

struct Case {
  const char* path;
  bool full_path_only;
  const ProcessImage* image;
  bool matches;
};

TEST(ProcessPathMatchTest, Table) {
  const Case cases[] = {
      // The full path, in any letter case, with blanks and quotes around it.
      {"C:\\Program Files\\Dunvex App\\App.exe", false, &kInstalled, true},
      {"c:\\program files\\DUNVEX APP\\app.EXE", true, &kInstalled, true},
      {"  C:\\Program Files\\Dunvex App\\App.exe\t", true, &kInstalled, true},
      {" \"C:\\Program Files\\Dunvex App\\App.exe\" ", false, &kInstalled, true},
      {"\"\" C:\\Program Files\\Dunvex App\\App.exe \"\"", true, &kInstalled, true},
      // Another folder under the same file name is another program...
      {"C:\\Program Files\\Dunvex App\\App.exe", false, &kElsewhere, false},
      // ... but a bare file name finds it anywhere, unless full paths only count.
      {"App.exe", false, &kElsewhere, true},
      {" app.exe ", false, &kInstalled, true},
      {"App.exe", true, &kElsewhere, false},
      {"App.exe", true, &kInstalled, false},
      {"Dunvex App\\App.exe", false, &kInstalled, false},
      // The same file named in its short form; full paths only still counts it.
      {"C:\\PROGRA~1\\DUNVEX~1\\App.exe", true, &kInstalled, true},
      {"\"c:\\progra~1\\dunvex~1\\APP.EXE\"", false, &kInstalled, true},
      {"C:\\PROGRA~1\\DUNVEX~1\\App.exe", false, &kElsewhere, false},
      // Neither side has a short form: that test must not match by itself.
      {"C:\\Gone\\Other.exe", false, &kNoShortForm, false},
      {"C:\\Gone\\Tool.exe", true, &kNoShortForm, true},
      // What takes the place of a missing name must never match a path
      // written like it.
      {"*X*", true, &kInstalled, false},
      {"*X*", false, &kInstalled, false},
      {"*XX*", false, &kNoShortForm, false},
      // An empty path matches nothing, not even a process without names.
      {"", false, &kInstalled, false},
      {"   ", false, &kUnnamed, false},
      {"\"\"", false, &kUnnamed, false},
      {"", true, &kUnnamed, false},
      {"C:\\Program Files\\Dunvex App\\App.exe", false, &kUnnamed, false},
  };
  for (const Case& c : cases) {
    const ProcessPathMatch match(c.path, c.full_path_only, ShortForm);
    EXPECT_EQ(match.Matches(*c.image), c.matches)
        << "path >" << c.path << "< full path only " << c.full_path_only << " process >" << c.image->full_path
        << "<";
  }
}

TEST(ProcessPathMatchTest, LooksUpTheWantedShortFormOnceAndTheProcessOnlyWhenItCanDecide) {
  std::map<std::string, int> asked;
  const ShortPathLookup counting = [&asked](const std::string& path) {
    ++asked[path];
    return ShortForm(path);
  };
  const ProcessPathMatch installed(" \"C:\\Program Files\\Dunvex App\\App.exe\" ", true, counting);
  EXPECT_TRUE(installed.Matches(kInstalled));
  EXPECT_FALSE(installed.Matches(kNoShortForm));
  EXPECT_EQ(asked["C:\\Program Files\\Dunvex App\\App.exe"], 1);  // the full path decided alone
  EXPECT_EQ(asked["C:\\Gone\\Tool.exe"], 1);

  asked.clear();
  const ProcessPathMatch gone("C:\\Gone\\Other.exe", false, counting);
  EXPECT_FALSE(gone.Matches(kInstalled));
  EXPECT_EQ(asked.size(), 1u) << "no short form of the path: none is looked up for a process";
}

}  // namespace
