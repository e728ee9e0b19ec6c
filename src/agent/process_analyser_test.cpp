// The process analyser on real processes of the test application under
// Wine: which window it reaches, what the close and quit requests deliver
// (read from the application's log), two copies of one program, spellings
// of one path, a program of the same name elsewhere, termination with its
// trace line, and the wait for a program's end.
#include "agent/process_analyser.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "programs.h"
#include "util/string_ops.h"
#include "wine_paths.h"

namespace fs = std::filesystem;

namespace {

using fixture::Program;
using fixture::ReadAll;
using fixture::TraceCapture;
using fixture::WaitFor;

// A file name no other program of the test run has.
constexpr const char* kAppName = "AnalyserApp.exe";
// The whole log the application writes once its windows are up; Start waits until the log equals
// it exactly, and later checks expect it followed by the lines a request adds.
constexpr const char* kStarted = "started\nversion 1.0\n";

// Each test works in its own temporary root named after the test, and the programs it starts are
// owned by apps_.
class ProcessAnalyser : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() /
        ("dunvex-analyser-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removing the root first clears anything an earlier, failed run of the same test left there.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // The programs are released before the root goes, and that removal ignores errors, so a file
    // still in use cannot fail the test here.
    apps_.clear();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The test application copied to `folder` under the test's root; its path.
  std::string Install(const fs::path& folder) {
    // The copy takes kAppName as its file name. copy_file fails when the target already exists, so
    // each folder is installed only once per test.
    fs::create_directories(root_ / folder);
    const fs::path exe = root_ / folder / kAppName;
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_app\\TestApp.exe", exe);
    return exe.string();
  }
  // Starts the application at `exe` with its log `log` and waits until its
  // windows are up.
  Program& Start(const std::string& exe, const std::string& log, const std::string& options) {
    // Held by unique_ptr so that the returned reference stays valid while apps_ grows with later
    // starts.
    Program& app = *apps_.emplace_back(
        std::make_unique<Program>(exe, "/Log=" + (root_ / (log + ".log")).string() + " " + options));
    EXPECT_TRUE(app.Started()) << exe;
    // Up to 30000 ms for the log to read exactly kStarted.
    EXPECT_TRUE(WaitFor([&] { return Log(log) == kStarted; }, 30000)) << Log(log);
    return app;
  }
  std::string Log(const std::string& log) const { return ReadAll(root_ / (log + ".log")); }
  bool Logged(const std::string& log, const std::string& line) const {
    // Appending "\n" makes `line` match only as a whole line's end, so "main" cannot match a
    // longer word.
    return WaitFor([&] { return Log(log).find(line + "\n") != std::string::npos; }, 30000);
  }

  fs::path root_;
  std::vector<std::unique_ptr<Program>> apps_;
};

std::string TitleOf(HWND window) {
  char title[64] = {};
  // GetWindowTextA returns the number of characters copied, at most 63 here, and 0 for a window
  // without a title.
  return std::string(title, static_cast<std::size_t>(::GetWindowTextA(window, title, sizeof title)));
}

TEST_F(ProcessAnalyser, TheMainWindowIsTheOneThatOwnsMostAndMessagesReachIt) {
  struct Case {
    const char* windows;
    const char* title;  // of the window found; none when empty
    bool visible;
    const char* reached;
  };
  const Case cases[] = {
      // The hidden main window scores 10 by its two dialogs and its title,
      // the visible titled window 3, whichever comes first.
      {"owner,plain", "Test App", false, "main"},
      {"plain,owner", "Test App", false, "main"},
      {"plain", "Test App Window", true, "plain"},
      {"none", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    // The case's window list with dashes, e.g. "owner,plain" becomes "owner-plain". It names both
    // the install folder and the log, so each case runs its own copy.
    const std::string log = ReplaceChar(c.windows, ',', '-');
    const std::string exe = Install(log);
    Start(exe, log, std::string("/Windows=") + c.windows);
    EXPECT_TRUE(IsProcessRunning(exe));
    const HWND found = FindProcessWindow(exe, true);
    // An empty title means no window is expected, and then a post must also fail.
    if (*c.title == '\0') {
      EXPECT_EQ(found, nullptr);
      EXPECT_FALSE(PostToProcessWindow(exe, true, WM_APP + 5, 7, 8));
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(TitleOf(found), c.title);
    EXPECT_EQ(::IsWindowVisible(found) != FALSE, c.visible);
    EXPECT_TRUE(PostToProcessWindow(exe, true, WM_APP + 5, 7, 8));
    // The application logs the message number, wParam, lParam and the window that got it; WM_APP +
    // 5 is 32768 + 5 = 32773.
    EXPECT_TRUE(Logged(log, "MESSAGE 32773 7 8 " + std::string(c.reached))) << Log(log);
  }
}

TEST_F(ProcessAnalyser, CloseAndQuitCarry15And255ToTheMainWindow) {
  const std::string closed = Install("closed");
  const std::string quit = Install("quit");
  Program& closed_app = Start(closed, "closed", "/Windows=owner,plain");
  Program& quit_app = Start(quit, "quit", "/Windows=plain,owner");

  EXPECT_TRUE(CloseProcessWindow(closed));
  EXPECT_TRUE(QuitProcessWindow(quit));
  EXPECT_EQ(closed_app.Wait(), 0);
  EXPECT_EQ(quit_app.Wait(), 0);
  EXPECT_EQ(Log("closed"), std::string(kStarted) + "WM_CLOSE 15 255 main\nended\n");
  EXPECT_EQ(Log("quit"), std::string(kStarted) + "WM_QUIT 15 255 main\nended\n");
  EXPECT_FALSE(IsProcessRunning(closed));
  // Once the program has ended, no process matches, so no window is found and the close request
  // reports false.
  EXPECT_FALSE(CloseProcessWindow(closed));
}

// The program the timer of the next test closes.
std::string g_close_on_timer;

void CALLBACK CloseOnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  CloseProcessWindow(g_close_on_timer);
}

TEST_F(ProcessAnalyser, WaitForProcessEndServesTheThreadUntilTheProgramEnded) {
  const std::string exe = Install("waited");
  Program& app = Start(exe, "waited", "/Windows=plain");
  // Only the wait's own message pumping can run the timer that closes it.
  g_close_on_timer = exe;
  // A thread timer without a window: its WM_TIMER is only dispatched by a message loop, here the
  // one inside WaitForProcessEnd.
  ASSERT_NE(::SetTimer(nullptr, 0, 1500, CloseOnTimer), 0u);
  // The path is quoted with blanks around it, and limit 0 waits for as long as the program runs.
  WaitForProcessEnd(" \"" + exe + "\" ", 0);
  // A zero wait succeeds only if the program had already ended when WaitForProcessEnd returned.
  EXPECT_EQ(app.Wait(0), 0) << "the wait returned while the program ran";
  EXPECT_EQ(Log("waited"), std::string(kStarted) + "WM_CLOSE 15 255 plain\nended\n");
  EXPECT_FALSE(IsProcessRunning(exe));
}

TEST_F(ProcessAnalyser, AProgramThatIgnoresCloseIsWaitedForToTheLimitThenTerminated) {
  const std::string exe = Install("stubborn");
  Program& app = Start(exe, "stubborn", "/Windows=owner /IgnoreClose");
  EXPECT_TRUE(CloseProcessWindow(exe));
  EXPECT_TRUE(Logged("stubborn", "WM_CLOSE 15 255 main"));
  // The program ignores the close, so the wait returns after the 1500 ms limit with the program
  // still running.
  WaitForProcessEnd(exe, 1500);
  EXPECT_TRUE(IsProcessRunning(exe));

  const std::string missing = (root_ / "missing" / kAppName).string();
  TraceCapture trace(root_ / "trace.txt");
  EXPECT_TRUE(TerminateProcessByPath(exe));
  EXPECT_EQ(app.Wait(), 0);
  // The second try finds no process but the file still exists, so its trace reads PID=0 with
  // Exists=TRUE; the missing path reads Exists=FALSE.
  EXPECT_FALSE(TerminateProcessByPath(exe));
  EXPECT_FALSE(TerminateProcessByPath(missing));
  // The leading "\n" lets the first traced line match the "\n" + line search as the others do.
  const std::string traced = "\n" + trace.Stop();

  EXPECT_EQ(Log("stubborn"), std::string(kStarted) + "WM_CLOSE 15 255 main\n")
      << "a terminated program logs no end";
  EXPECT_FALSE(IsProcessRunning(exe));
  for (const std::string& line :
       {"PID=" + std::to_string(app.Id()) + "\t   Exists=TRUE\t  >" + exe + "<",
        "PID=0\t   Exists=TRUE\t  >" + exe + "<", "PID=0\t   Exists=FALSE\t  >" + missing + "<"})
    EXPECT_NE(traced.find("\n" + line + "\r\n"), std::string::npos) << line << "\n" << traced;
}

// Which of two process ids EnumProcesses lists later.
DWORD ListedLast(DWORD a, DWORD b) {
  // Room for 65536 ids; `filled` is a byte count, hence the division.
  std::vector<DWORD> ids(65536);
  DWORD filled = 0;
  ::EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &filled);
  ids.resize(filled / sizeof(DWORD));
  const auto at_a = std::find(ids.begin(), ids.end(), a);
  const auto at_b = std::find(ids.begin(), ids.end(), b);
  EXPECT_TRUE(at_a != ids.end() && at_b != ids.end());
  // The id whose position in the list comes later is the one FindProcessId takes, since it walks
  // the list from its end.
  return at_a > at_b ? a : b;
}

TEST_F(ProcessAnalyser, OfTwoCopiesTheOneListedLastIsReachedAndBothMustEnd) {
  const std::string exe = Install("copies");
  Program& first = Start(exe, "first", "/Windows=owner");
  Program& second = Start(exe, "second", "/Windows=owner");
  const bool first_is_last = ListedLast(first.Id(), second.Id()) == first.Id();
  Program& reached = first_is_last ? first : second;
  Program& other = first_is_last ? second : first;
  const std::string reached_log = first_is_last ? "first" : "second";
  const std::string other_log = first_is_last ? "second" : "first";

  EXPECT_TRUE(CloseProcessWindow(exe));
  EXPECT_EQ(reached.Wait(), 0);
  EXPECT_EQ(Log(reached_log), std::string(kStarted) + "WM_CLOSE 15 255 main\nended\n");
  // After one copy ends, the other still matches the same path.
  EXPECT_TRUE(IsProcessRunning(exe)) << "one copy still runs";

  EXPECT_TRUE(CloseProcessWindow(exe));
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(Log(other_log), std::string(kStarted) + "WM_CLOSE 15 255 main\nended\n");
  EXPECT_FALSE(IsProcessRunning(exe));
}

TEST_F(ProcessAnalyser, EverySpellingOfAPathWithBlanksFindsTheProgram) {
  // A folder with blanks, so that the path's short form differs from the long one.
  const std::string exe = Install(fs::path("Program Files") / "Dunvex App");
  Program& app = Start(exe, "app", "/Windows=owner");
  char short_form[MAX_PATH + 1] = {};
  ASSERT_GT(::GetShortPathNameA(exe.c_str(), short_form, sizeof short_form), 0u);
  // Without a distinct short form the short-form spelling below would test nothing.
  ASSERT_NE(std::string(short_form), exe) << "no short names on this volume";

  // The bare and quoted file name match because IsProcessRunning does not limit the search to full
  // paths.
  for (const std::string& spelling :
       {exe, " \"" + exe + "\" ", "\t" + exe + "  ", UpperCaseAscii(exe), std::string(short_form),
        std::string(kAppName), "\"" + std::string(kAppName) + "\""})
    EXPECT_TRUE(IsProcessRunning(spelling)) << ">" << spelling << "<";
  // A copy name in the parent folder, the path with an extra letter, and the empty path must match
  // nothing.
  for (const std::string& other : {(root_ / "Program Files" / kAppName).string(), exe + "x", std::string()})
    EXPECT_FALSE(IsProcessRunning(other)) << ">" << other << "<";

  // A quoted path reaches the program as the bare one does.
  EXPECT_TRUE(CloseProcessWindow(" \"" + exe + "\" "));
  EXPECT_EQ(app.Wait(), 0);
  EXPECT_EQ(Log("app"), std::string(kStarted) + "WM_CLOSE 15 255 main\nended\n");
}

TEST_F(ProcessAnalyser, AProgramOfTheSameNameElsewhereRunsButIsNeitherClosedNorEnded) {
  const std::string here = Install("here");
  const std::string there = Install("there");
  Program& app = Start(there, "there", "/Windows=owner");

  EXPECT_TRUE(IsProcessRunning(kAppName));
  // FindProcessWindow with full_path_only false finds the program by its bare name alone.
  EXPECT_NE(FindProcessWindow(kAppName, false), nullptr);
  EXPECT_FALSE(IsProcessRunning(here));
  EXPECT_FALSE(CloseProcessWindow(here));
  // Closing, quitting and terminating use full paths only, so the bare name reaches nothing, and
  // neither does the path of the copy that never ran.
  EXPECT_FALSE(CloseProcessWindow(kAppName));
  EXPECT_FALSE(QuitProcessWindow(kAppName));
  EXPECT_FALSE(TerminateProcessByPath(kAppName));
  EXPECT_FALSE(TerminateProcessByPath(here));

  // Its first message is the one sent to its own path: nothing came before.
  EXPECT_TRUE(CloseProcessWindow(there));
  EXPECT_EQ(app.Wait(), 0);
  EXPECT_EQ(Log("there"), std::string(kStarted) + "WM_CLOSE 15 255 main\nended\n");
}

}  // namespace
