// The setup road end to end: real setup files made with the builder from
// DunvexStub.exe and a test engine, started as their own processes under
// Wine, watched through the engine's report, the trace viewer and the files
// they leave; prompts are answered with key presses.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <tlhelp32.h>  // after windows.h
// clang-format on

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "agent/process_analyser.h"
#include "box_driver.h"
#include "package/engine_command.h"
#include "package/package_format.h"
#include "package/run_context.h"
#include "package/temp_space.h"
#include "package_writer.h"
#include "programs.h"
#include "unix_links.h"
#include "util/files.h"
#include "util/string_ops.h"
#include "util/win32_handle.h"
#include "wine_paths.h"

namespace fs = std::filesystem;

namespace {

std::string BinDir() { return fixture::BuildDir() + "\\bin"; }

// Part 1 holds the whole stub: a part size counts from there.
uint64_t StubSize() { return fs::file_size(BinDir() + "\\DunvexStub.exe"); }

using fixture::Program;
using fixture::ReadAll;
using fixture::TraceCapture;
using fixture::WaitFor;

class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::temp_directory_path() / ("dunvex-setup-" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "files");
    fs::copy_file(BinDir() + "\\test_engine\\Engine.exe", root_ / "files" / "Engine.exe");
    std::ofstream(root_ / "files" / "app.txt", std::ios::binary) << "the application";
    std::ofstream(root_ / "files" / "data.bin", std::ios::binary) << std::string(300000, 'd');
    report_ = root_ / "engine-report.txt";
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", report_.string().c_str());
    project_.engine_arguments = "/LANG=2";
    // The tests count the "SETUP_" folders a run leaves: folders of a run
    // that was stopped before its end (an interrupted earlier suite in this
    // Wine environment) would be counted with them.
    std::error_code ignored;
    for (const fs::path& folder : SetupFolders()) fs::remove_all(folder, ignored);
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", nullptr);
    // An agent copy a failing test left running must not outlive the test:
    // later programs of the suite would take it for their own.
    while (TerminateProcessByPath((root_ / "X_AppAgent.exe").string())) ::Sleep(100);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Build(const std::string& output = "setup.exe") {
    parts_ = 0;
    pack::BuildRequest request;
    request.stub_path = BinDir() + "\\DunvexStub.exe";
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / output).string();
    request.project = project_;
    const auto built = pack::BuildPackage(request);
    EXPECT_TRUE(built) << (built ? "" : built.error().message);
    const pack::BuildResult result = built ? *built : pack::BuildResult{};
    parts_ = result.parts.size();
    return request.output_path;
  }
  // Runs a setup file to its end; its exit code.
  long Run(const fs::path& setup, const std::string& arguments = "") {
    Program program(setup.string(), arguments);
    EXPECT_TRUE(program.Started()) << setup;
    return program.Wait();
  }
  std::string Report() const { return ReadAll(report_); }
  // The value of "key=" in the engine's first report.
  std::string Reported(const std::string& key) const {
    const std::string report = Report();
    const size_t at = report.find(key + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 1;
    return report.substr(start, report.find('\n', start) - start);
  }
  // Every "SETUP_" folder of the temporary path (the run's folder is one).
  static std::vector<fs::path> SetupFolders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(TempDir(true)))
      if (entry.path().filename().string().rfind("SETUP_", 0) == 0) folders.push_back(entry.path());
    return folders;
  }

  fs::path root_;
  fs::path report_;
  pack::Project project_;
  size_t parts_ = 0;
};

TEST_F(SetupRun, ForegroundRunAsksForRoomStartsTheEngineAndHandsOnItsExitCode) {
  project_.flags = package::kAlwaysConfirmTemp;
  project_.engine_arguments = "/LANG=2 /ExitCode=7";
  const fs::path setup = Build();
  TraceCapture trace(root_ / "trace.txt");
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'y'); });
  const long code = Run(setup, "/Extra=1 /SpanCdLvl=1");
  const std::string traced = trace.Stop();

  EXPECT_EQ(code, 7);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("Continue with Setup?"), std::string::npos) << answerer.Texts()[0];
  // The engine line exactly: the stub's own switches first, the entry's after
  // them, the run token, the origin; the span level removed.
  const std::string line = Reported("line");
  const std::regex expected(
      R"((.*\\SETUP_\d+)\\Engine\.exe /Extra=1 /LANG=2 /ExitCode=7 /TH_ID=_\d+ /OriginExe=")" +
      std::regex_replace(setup.string(), std::regex(R"([\\.])"), R"(\$&)") + "\"");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(line, match, expected)) << line;
  EXPECT_EQ(Reported("show"), std::to_string(SW_SHOW));
  EXPECT_EQ(Reported("files"), "|Engine.exe|app.txt|data.bin|");
  EXPECT_FALSE(fs::exists(match[1].str())) << "the temporary folder is removed";
  // The trace names every step, with the same engine line.
  EXPECT_NE(traced.find("==== STUB START ====> "), std::string::npos) << traced;
  EXPECT_NE(traced.find("==== WinExec(Engine.exe) >>" + line + "<<"), std::string::npos) << traced;
  EXPECT_NE(traced.find("==== STUB END ====> "), std::string::npos) << traced;
}

TEST_F(SetupRun, NoToTheSpacePromptExtractsNothing) {
  project_.flags = package::kAlwaysConfirmTemp;
  const fs::path setup = Build();
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'n'); });
  EXPECT_EQ(Run(setup), kDeclinedExitCode);
  EXPECT_EQ(answerer.Texts().size(), 1u);
  EXPECT_FALSE(fs::exists(report_));
  EXPECT_TRUE(SetupFolders().empty());
}

TEST_F(SetupRun, HiddenRunAsksNothingAndHidesTheEngine) {
  project_.flags = package::kAlwaysConfirmTemp;
  const fs::path setup = Build();
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'n'); });
  EXPECT_EQ(Run(setup, "/hide"), 0);
  EXPECT_TRUE(answerer.Texts().empty());
  EXPECT_EQ(Reported("show"), std::to_string(SW_HIDE));
  // The engine sees the stub's switches, "/hide" included.
  EXPECT_NE(Reported("line").find(" /hide /LANG=2 /TH_ID="), std::string::npos) << Reported("line");
}

// A user name with a blank puts one into the temporary folder: the engine
// still starts, from the right path, with its command line unchanged.
TEST_F(SetupRun, TemporaryFolderWithABlank) {
  const fs::path temp = root_ / "Ann Lee";
  fs::create_directories(temp);
  // A program of that shorter name must not be what runs.
  fs::copy_file(BinDir() + "\\test_engine\\Engine.exe", root_ / "Ann.exe");
  const std::string saved = TempDir(false);
  ::SetEnvironmentVariableA("TMP", temp.string().c_str());
  ::SetEnvironmentVariableA("TEMP", temp.string().c_str());
  const fs::path setup = Build();
  const long code = Run(setup, "/hide");
  ::SetEnvironmentVariableA("TMP", saved.c_str());
  ::SetEnvironmentVariableA("TEMP", saved.c_str());
  EXPECT_EQ(code, 0);
  const std::string line = Reported("line");
  EXPECT_EQ(line.rfind(temp.string() + "\\SETUP_", 0), 0u) << line;
  EXPECT_EQ(Reported("files"), "|Engine.exe|app.txt|data.bin|");
  EXPECT_EQ(Report().find("line=", 1), std::string::npos) << Report();
}

// A temporary path where no folder can be made (a file stands where a
// folder should): the run ends at once, tells the user and says 2.
TEST_F(SetupRun, NoUsableTemporaryFolder) {
  std::ofstream(root_ / "a file") << "not a folder";
  const fs::path blocked = root_ / "a file" / "Temp";
  const std::string saved = TempDir(false);
  ::SetEnvironmentVariableA("TMP", blocked.string().c_str());
  ::SetEnvironmentVariableA("TEMP", blocked.string().c_str());
  const fs::path setup = Build();
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const long code = Run(setup, "/hide");
  ::SetEnvironmentVariableA("TMP", saved.c_str());
  ::SetEnvironmentVariableA("TEMP", saved.c_str());
  EXPECT_EQ(code, kFailedExitCode);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("Unable to create Directory!"), std::string::npos)
      << answerer.Texts()[0];
  EXPECT_FALSE(fs::exists(report_));
}

// An update's shortcuts go only when the engine completed (deleted the atom).
TEST_F(SetupRun, CompletionDecidesOverTheShortcuts) {
  project_.has_agent_list = true;
  project_.info_file_name = "App.info";
  project_.agent_exe_name = "AppAgent.exe";
  for (bool keep_atom : {true, false}) {
    SCOPED_TRACE(keep_atom ? "atom kept" : "atom deleted");
    project_.engine_arguments = keep_atom ? "/KeepAtom" : "";
    const fs::path setup = Build();
    const fs::path shortcut = root_ / "Check for updates.lnk";
    std::ofstream(shortcut) << "link";
    std::ofstream(root_ / "App.original")
        << "[UnInstall]\r\nCheckforNewUpdateLink=" << shortcut.string() << "\r\n";
    std::ofstream(root_ / "App.info") << "[NewSetup]\r\nRemoveCheckForNewUpdateShortcut=1\r\n";
    EXPECT_EQ(Run(setup, "/hide"), 0);
    EXPECT_EQ(fs::exists(shortcut), keep_atom);
    // The run's reference to the atom is gone either way.
    const std::string token = Reported("line").substr(Reported("line").find("/TH_ID=") + 7);
    EXPECT_EQ(::GlobalFindAtomA((setup::kCompletionAtomPrefix + token.substr(0, token.find(' '))).c_str()),
              0);
    fs::remove(report_);
  }
}

TEST_F(SetupRun, WaitsForTheEnginesDialog) {
  project_.engine_arguments = "/Dialog=2000";
  const fs::path setup = Build();
  EXPECT_EQ(Run(setup, "/hide"), 0);
  // The dialog outlived the engine's process; the stub ended after it.
  EXPECT_NE(Report().find("dialog closed"), std::string::npos) << Report();
}

// The completion judgement, with the usual pauses and without: an engine
// that signals before it ends, one that signals from a process it leaves
// behind a moment after it ended, one that never signals, one whose helper
// signals long after the run had its time to judge, and a dialog that
// lingers (after the engine's signal, or signalling itself as it closes).
// The run waits for the dialog, then for the atom to go, at most a second.
TEST_F(SetupRun, CompletionIsJudgedWhenTheAtomGoesOrItsTimeIsUp) {
  const struct Case {
    const char* name;
    const char* switches;
    bool completed;
    const char* report;  // what the engine's other processes had told when the run ended
  } cases[] = {
      {"signals before it ends", "", true, ""},
      {"signals late", "/AtomAfter=200", true, "late signal\n"},
      {"never signals", "/KeepAtom", false, ""},
      {"a dialog lingers", "/Dialog=1500", true, "dialog closed\n"},
      {"a lingering dialog signals as it closes", "/Dialog=1500 /DialogSignals", true, "dialog closed\n"},
      // Its helper finds no atom: the run had judged and taken it away.
      {"signals after its time", "/AtomAfter=4000", false, ""},
  };
  for (const bool no_pauses : {false, true}) {
    project_.no_pauses = no_pauses;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (no_pauses ? ", pauses = none" : ", the usual pauses"));
      project_.engine_arguments = c.switches;
      const fs::path setup = Build();
      fs::remove(report_);
      TraceCapture trace(root_ / "trace.txt");
      EXPECT_EQ(Run(setup, "/hide"), 0);
      const std::string report = Report();
      const std::string traced = trace.Stop();
      EXPECT_NE(traced.find(c.completed ? ", completion signalled" : "but it did not signal completion"),
                std::string::npos)
          << traced;
      // What the engine's other processes had reported when the run ended.
      const size_t files = report.find("\nfiles=");
      ASSERT_NE(files, std::string::npos) << report;
      const std::string later = report.substr(report.find('\n', files + 1) + 1);
      EXPECT_EQ(later.rfind(c.report, 0), 0u) << later;
      if (std::string(c.switches).find("/AtomAfter=") != std::string::npos) {
        ASSERT_TRUE(WaitFor([&] { return Report().find("helper ended") != std::string::npos; }, 30000));
        EXPECT_EQ(Report().find("late signal: no atom") != std::string::npos, !c.completed) << Report();
      } else {
        EXPECT_EQ(later, c.report);
      }
      std::error_code ignored;
      for (const fs::path& folder : SetupFolders()) fs::remove_all(folder, ignored);
    }
  }
}

TEST_F(SetupRun, DamagedPackageShowsTheBoxAndStartsNoEngine) {
  const fs::path setup = Build();
  {
    std::fstream file(setup, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(setup) - 74 - 1000));
    file.put('\x5A').put('\xA5');
  }
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  EXPECT_EQ(Run(setup, "/hide"), kFailedExitCode);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("Bad CRC!"), std::string::npos) << answerer.Texts()[0];
  EXPECT_FALSE(fs::exists(report_));
}

// A deployment script reads the exit code: a setup that did not install must
// not say 0. Each way a run can end without its engine, with the box the
// user sees (hidden runs show failures too) and the code it ends with.
TEST_F(SetupRun, RunsThatStartNoEngineEndWithTheirExitCodes) {
  std::ofstream(root_ / "files" / "AUXQ.txt", std::ios::binary) << "for the serial port";
  const auto flip = [](const fs::path& file, uintmax_t from_end) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(fs::file_size(file) - from_end));
    const char c = static_cast<char>(f.get());
    f.seekp(static_cast<std::streamoff>(fs::file_size(file) - from_end));
    f.put(static_cast<char>(c ^ 0x55));
  };
  // Replaces the first `from` in the file by `to` (same length).
  const auto patch = [](const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = ReadAll(file);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, to.size(), to);
    std::ofstream(file, std::ios::binary) << bytes;
  };
  const struct Case {
    const char* name;
    std::function<void(pack::Project&)> project;
    std::function<void(const fs::path&)> damage;
    char key;         // the answer to every box
    const char* box;  // a part of the box's text; nullptr: no box
    long code;
  } cases[] = {
      {"checksum", {}, [&](const fs::path& f) { flip(f, 74 + 100); }, 'o', "Bad CRC!", kFailedExitCode},
      // Checksums off, so that the damage reaches zlib.
      {"inflate", [](pack::Project& p) { p.checksum = false; }, [&](const fs::path& f) { flip(f, 74 + 60); },
       'o', "Unable to decompress the setup file", kFailedExitCode},
      {"truncated",
       {},
       [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 40000); },
       'o',
       "",
       kFailedExitCode},
      // The name becomes a device name: the file cannot be written.
      {"write",
       [](pack::Project& p) {
         p.checksum = false;
         p.compress = false;
       },
       [&](const fs::path& f) { patch(f, "|AUXQ.txt|", "|AUX .txt|"); }, 'o',
       "Unable to save Extracted File!", kFailedExitCode},
      {"no engine entry",
       [](pack::Project& p) {
         p.checksum = false;
         p.compress = false;
       },
       // Still a plain name, but without the engine's mark.
       [&](const fs::path& f) { patch(f, "|Engine.exe* /LANG", "|Engine.exe_ _LANG"); }, 'o', nullptr,
       kFailedExitCode},
      {"engine does not start",
       {},
       [](const fs::path&) {},
       'o',
       "Unable to start the setup engine!",
       kFailedExitCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pack::Project saved = project_;
    if (c.project) c.project(project_);
    if (std::string(c.name) == "engine does not start")
      std::ofstream(root_ / "files" / "Engine.exe", std::ios::binary) << "MZ but no program";
    const fs::path setup = Build();
    project_ = saved;
    c.damage(setup);
    fs::remove(report_);
    fixture::BoxAnswerer answerer([&](HWND box, const std::string&) { fixture::PressAltKey(box, c.key); });
    EXPECT_EQ(Run(setup, "/hide"), c.code);
    if (c.box) {
      ASSERT_EQ(answerer.Texts().size(), 1u);
      EXPECT_NE(answerer.Texts()[0].find(c.box), std::string::npos) << answerer.Texts()[0];
    } else {
      EXPECT_TRUE(answerer.Texts().empty());
    }
    EXPECT_FALSE(fs::exists(report_)) << Report();
    EXPECT_TRUE(SetupFolders().empty());
  }
}

// The folder named after the setup file, found on the disk, is never
// written into: a program planted there and held open by another process
// survives untouched and never runs, and the setup runs from a folder of its
// own beside it.
TEST_F(SetupRun, EngineHeldOpenInTheTemporaryFolderNeverRuns) {
  const fs::path setup = Build();
  const fs::path planted_folder = setup::TempFolderName(TempDir(true), FileDosDate(setup.string()));
  fs::create_directories(planted_folder);
  const fs::path planted = planted_folder / "Engine.exe";
  fs::copy_file(BinDir() + "\\test_engine\\Engine.exe", planted, fs::copy_options::overwrite_existing);
  const std::string planted_bytes = ReadAll(planted);
  long code = -1;
  {
    // Held as another program holds a file: nobody may write or delete it.
    const FileHandle held(::CreateFileA(planted.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    code = Run(setup, "/hide");
  }
  const std::string line = Reported("line");
  const bool untouched = ReadAll(planted) == planted_bytes;
  fs::remove_all(planted_folder);
  EXPECT_EQ(code, 0);
  EXPECT_NE(line.rfind(planted.string() + " ", 0), 0u) << line;
  EXPECT_EQ(line.rfind(planted_folder.string() + "_", 0), 0u) << line;
  EXPECT_EQ(Report().find("line=", 1), std::string::npos) << "one engine ran: " << Report();
  EXPECT_TRUE(untouched) << "nothing was added to the planted program";
}

// The folder named after the setup file is a link to another folder: nothing
// there is deleted or written, and the setup runs from a folder of its own.
TEST_F(SetupRun, TemporaryFolderThatIsALinkIsLeftAlone) {
  const fs::path setup = Build();
  const fs::path link = setup::TempFolderName(TempDir(true), FileDosDate(setup.string()));
  fixture::RemoveUnixLink(link.string());
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "canary.txt") << "still here";
  ASSERT_TRUE(fixture::MakeUnixLink(elsewhere.string(), link.string()))
      << fixture::UnixPath(elsewhere.string()) << " " << fixture::UnixPath(link.string());
  ASSERT_NE(::GetFileAttributesA(link.string().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  const long code = Run(setup, "/hide");
  fixture::RemoveUnixLink(link.string());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadAll(elsewhere / "canary.txt"), "still here");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1)
      << "nothing was written through the link";
  EXPECT_EQ(Reported("line").rfind(link.string() + "_", 0), 0u) << Reported("line");
}

TEST_F(SetupRun, SecondStartOfTheSameFileEndsAtOnce) {
  project_.engine_arguments = "/Sleep=10000";
  const fs::path setup = Build();
  Program first(setup.string(), "/hide");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(report_); }, 30000));
  EXPECT_EQ(Run(setup, "/hide"), 0);
  // The second start ended while the first one's engine still runs.
  EXPECT_EQ(first.Wait(0), -1);
  EXPECT_EQ(first.Wait(), 0);
  // One engine ran.
  EXPECT_EQ(Report().find("line=", 1), std::string::npos) << Report();
}

TEST_F(SetupRun, MissingPartIsAskedForUntilItAppears) {
  project_.part_size = StubSize() + 200000;
  project_.compress = false;
  const fs::path setup = Build();
  const fs::path part2 = root_ / "setup.exe.002";
  const fs::path away = root_ / "away.002";
  ASSERT_TRUE(fs::exists(part2));
  fs::rename(part2, away);
  fixture::BoxAnswerer answerer([&](HWND box, const std::string&) {
    fs::rename(away, part2);
    fixture::PressAltKey(box, 'o');
  });
  EXPECT_EQ(Run(setup, "/hide"), 0);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("DISK #2"), std::string::npos) << answerer.Texts()[0];
  EXPECT_EQ(Reported("files"), "|Engine.exe|app.txt|data.bin|");
}

// LZMA setups run as zlib ones do: one stream per file, and a solid stream
// that goes on across the parts of a spanned setup, through the disk prompt.
TEST_F(SetupRun, LzmaSetupsRunTheEngine) {
  std::ofstream(root_ / "files" / "noise.bin", std::ios::binary) << std::string(4096, 'n');
  project_.lzma = true;
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "a stream per file");
    project_.solid = solid;
    project_.part_size = solid ? StubSize() + 20000 : 0;
    const fs::path setup = Build(solid ? "solid.exe" : "lzma.exe");
    const fs::path part2 = root_ / "solid.exe.002";
    const fs::path away = root_ / "away.002";
    if (solid) {
      ASSERT_GE(parts_, 2u);
      fs::rename(part2, away);
    }
    fixture::BoxAnswerer answerer([&](HWND box, const std::string&) {
      fs::rename(away, part2);
      fixture::PressAltKey(box, 'o');
    });
    EXPECT_EQ(Run(setup, "/hide"), 0);
    EXPECT_EQ(answerer.Texts().size(), solid ? 1u : 0u);
    EXPECT_EQ(Reported("files"), "|Engine.exe|app.txt|data.bin|noise.bin|");
    fs::remove(report_);
  }
}

TEST_F(SetupRun, ForcePromptAsksForPartsThatAreThere) {
  const char* key = "Software\\Veldrana\\Dunvex\\SpanDisk";
  HKEY handle = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
            0);
  ::RegSetValueExA(handle, "ForcePrompt", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  ::RegCloseKey(handle);
  project_.part_size = StubSize() + 200000;
  project_.compress = false;
  const fs::path setup = Build();
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const long code = Run(setup, "/hide");
  ::RegDeleteKeyValueA(HKEY_CURRENT_USER, key, "ForcePrompt");
  EXPECT_EQ(code, 0);
  ASSERT_GE(parts_, 2u);
  EXPECT_EQ(answerer.Texts().size(), parts_ - 1);
  EXPECT_EQ(Reported("files"), "|Engine.exe|app.txt|data.bin|");
}

TEST_F(SetupRun, DiskSpanRelaunchRunsFromATemporaryCopyThatRemovesItself) {
  project_.part_size = StubSize() + 200000;
  project_.compress = false;
  project_.flags = package::kDiskSpanRelaunch;
  const fs::path part1 = Build("setup.exe.001");
  const fs::path setup = root_ / "setup.exe";
  fs::copy_file(part1, setup);
  // The old batch file name, planted as a link to another file: that file
  // stays as it was, for the batch file always gets a new name of its own.
  const fs::path canary = root_ / "canary.txt";
  std::ofstream(canary) << "not a batch file";
  const fs::path planted_batch = fs::path(TempDir(true)) / "_DEL_ME_.BAT";
  fixture::RemoveUnixLink(planted_batch.string());
  ASSERT_TRUE(fixture::MakeUnixLink(canary.string(), planted_batch.string()));
  EXPECT_EQ(Run(setup, "/hide"), 0);
  // The copy runs the setup; the engine learns the original file.
  ASSERT_TRUE(WaitFor([&] { return !Reported("line").empty(); }, 60000));
  const std::string line = Reported("line");
  EXPECT_NE(line.find(" /hide /OriginExe=\"" + setup.string() + "\" /LANG=2 /TH_ID="), std::string::npos)
      << line;
  EXPECT_EQ(line.find("/SpanCdLvl="), std::string::npos) << line;
  EXPECT_EQ(line.find("/SpanDiskFName1="), std::string::npos) << line;
  EXPECT_EQ(line.find("/SpanTempDir="), std::string::npos) << line;
  // The copy ran its setup in the folder its starter made and copied it into.
  EXPECT_EQ(Reported("files"), "|Engine.exe|Y_setup.exe|app.txt|data.bin|");
  // The copy, its temporary folder and the batch file go away by themselves.
  const fs::path folder = fs::path(line.substr(0, line.find("\\Engine.exe")));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder); }, 60000)) << folder;
  const auto batch_files = [] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TempDir(true))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("_DEL_ME_", 0) == 0 && name != "_DEL_ME_.BAT") names.push_back(name);
    }
    return names;
  };
  EXPECT_TRUE(WaitFor([&] { return batch_files().empty(); }, 30000));
  fixture::RemoveUnixLink(planted_batch.string());
  EXPECT_EQ(ReadAll(canary), "not a batch file");
}

// The plain agent starts its "X_" copy beside itself and ends; the copy
// runs its window (with no update cycle yet it ends on the first tick) and
// deletes itself. The agent log tells the steps.
TEST_F(SetupRun, PlainAgentStartsItsCopyWhichASecondStartRemoves) {
  project_.agent_mode = true;
  project_.has_agent_list = true;
  project_.agent_exe_name = "AppAgent.exe";
  project_.flags = package::kAgentLog;
  const fs::path agent = Build("AppAgent.exe");
  const fs::path copy = root_ / "X_AppAgent.exe";
  EXPECT_EQ(Run(agent, "/WAIT=0"), 0);
  EXPECT_TRUE(fs::exists(copy));
  // The copy keeps running until a second start stops it.
  EXPECT_EQ(Run(agent, "/STOP=0"), 0);
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(copy); }, 60000));
  EXPECT_FALSE(fs::exists(report_)) << "an agent runs no setup";
  const std::string log = ReadAll(root_ / "AppAgent.log") + ReadAll(root_ / "X_AppAgent.log");
  for (const char* step : {"ThisIs_Plain_AutoUpdate_Exe=TRUE", "CreateAndRun_X_Exe() --- Start",
                           "WinExec: ", "ThisIs_X_AutoUpdate_Exe=TRUE", "DeleteMySelf", "=== EXIT === "})
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
}

// Libraries planted beside a setup file, under the names of those the stub
// binds and of those user32, the common controls and the shell load by name
// later, are never run. Wine's own system libraries take a few names from
// the program's folder before the program's first instruction (they find
// the file and run their own code under its name); on Windows those are
// known system libraries. Nothing else of that folder is loaded.
TEST_F(SetupRun, LibrariesBesideTheSetupFileAreNotLoaded) {
  project_.engine_arguments = "/Sleep=3000";
  const fs::path setup = Build();
  const char* names[] = {"version.dll",   "USP10.dll",    "MSLS31.dll",  "RICHED32.DLL", "WinINet.dll",
                         "PSAPI.dll",     "SHFolder.dll", "uxtheme.dll", "comctl32.dll", "dwmapi.dll",
                         "cryptbase.dll", "cryptsp.dll",  "sechost.dll", "imm32.dll",    "userenv.dll",
                         "propsys.dll",   "profapi.dll",  "apphelp.dll"};
  for (const char* name : names) fs::copy_file(BinDir() + "\\planted_library.dll", root_ / name);
  Program program(setup.string(), "/hide");
  ASSERT_TRUE(WaitFor([&] { return !Reported("line").empty(); }, 30000));
  std::vector<std::string> from_folder;
  const KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, program.Id()));
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  for (BOOL more = ::Module32First(snapshot.Get(), &module); more;
       more = ::Module32Next(snapshot.Get(), &module))
    if (SameTextNoCase(fs::path(module.szExePath).parent_path().string(), root_.string()))
      from_folder.push_back(UpperCaseAscii(module.szModule));
  EXPECT_EQ(program.Wait(), 0);
  for (const char* name : names) EXPECT_FALSE(fs::exists(root_ / (std::string(name) + ".loaded"))) << name;
  EXPECT_FALSE(from_folder.empty()) << "the setup file itself";
  for (const std::string& name : from_folder)
    EXPECT_TRUE(name == "SETUP.EXE" || name == "SECHOST.DLL" || name == "VERSION.DLL" ||
                name == "IMM32.DLL" || name == "UXTHEME.DLL")
        << name;
}

}  // namespace
