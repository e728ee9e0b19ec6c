// Setup files whose engine is an installer made with our NSIS or Inno Setup
// include (engines/), or the C++ example engine, run under Wine as a user or
// a deployment script runs them: what they install, the exit code the setup
// hands on, and what the trace says about the engine's end.
#include <algorithm>

#include "engine_installers.h"
#include "package/engine_command.h"
#include "package/engine_end.h"

namespace {

using namespace engines;
using fixture::Program;
using fixture::ReadAll;
using fixture::TraceCapture;
using fixture::WaitFor;

constexpr char kAgentName[] = "AppAgent.exe";
constexpr char kShortcut[] = "Dunvex Example Application.lnk";

// The trace's line about the end of the engine `name`.
std::string Ended(const std::string& name, const std::string& exit_code, const std::string& verdict) {
  return "Setup engine " + name + " ended: exit code " + exit_code + ", " + verdict;
}

class EngineSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::temp_directory_path() / ("dunvex-engines-" + name);
    fs::remove_all(root_);
    // Blanks in every path the engine is told, as in "Program Files".
    setups_ = root_ / "Setup Files";
    target_ = root_ / "Program Files" / "Example App";
    fs::create_directories(setups_);
    report_ = root_ / "engine report.txt";
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", report_.string().c_str());
    project_.create_agent = true;
    project_.has_agent_list = true;
    project_.info_file_name = "App.info";
    project_.agent_exe_name = kAgentName;
    project_.product_token = "engine test token";
    // Shortcuts an earlier run left must not stand in for this run's.
    fs::remove_all(ShortcutFolder());
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Setup(const fs::path& installer) {
    return BuildEngineSetup(project_, installer, setups_ / "Example Setup.exe");
  }
  // Runs a setup file to its end: its exit code; its trace in `traced_`.
  long Run(const fs::path& setup, const std::string& arguments = "") {
    TraceCapture trace(root_ / "trace.txt");
    Program program(setup.string(), arguments);
    EXPECT_TRUE(program.Started()) << setup;
    const long code = program.Wait(120000);
    traced_ = trace.Stop();
    return code;
  }
  bool Traced(const std::string& text) const { return traced_.find(text) != std::string::npos; }
  std::string Report() const { return ReadAll(report_); }
  static fs::path Shortcut() { return ShortcutFolder() / kShortcut; }

  // The example installer as a publisher packs it: the setup file carries
  // the installer and writes its agent beside it; the installer puts the
  // application's folder tree, the agent, Start menu shortcuts and an
  // uninstaller into the folder it is told, and signals completion. Its
  // uninstaller takes it all away again.
  void InstallsTheTreeAndUninstalls(const InstallerKind& kind) {
    project_.engine_arguments = std::string(kind.silent) + " " + kind.folder + "\"" + target_.string() + "\"";
    EXPECT_EQ(Run(Setup(Example(kind, 1))), 0);
    EXPECT_TRUE(Traced(Ended(Example(kind, 1).filename().string(), "0", "completion signalled"))) << traced_;

    const fs::path tree = AppTree(1);
    const std::vector<fs::path> files = FilesUnder(tree);
    ASSERT_GE(files.size(), 5u) << "the program, its icon and settings, documents in two folders";
    for (const fs::path& file : files) {
      SCOPED_TRACE(file.string());
      ASSERT_TRUE(fs::exists(target_ / file));
      EXPECT_EQ(ReadAll(target_ / file), ReadAll(tree / file));
    }
    EXPECT_TRUE(fs::exists(target_ / kAgentName)) << "the agent the setup wrote beside the installer";
    EXPECT_TRUE(fs::exists(Shortcut())) << Shortcut();
    const fs::path uninstaller = target_ / kind.uninstaller;
    ASSERT_TRUE(fs::exists(uninstaller));

    std::string arguments = kind.uninstall;
    if (arguments.back() == '=') arguments += target_.string();  // NSIS: runs in place and is waited for
    const std::vector<fs::path> temporary_before = TemporaryEntries();
    Program uninstall(uninstaller.string(), arguments);
    EXPECT_EQ(uninstall.Wait(120000), 0);
    EXPECT_TRUE(
        WaitFor([&] { return !fs::exists(target_ / "ExampleApp.exe") && !fs::exists(Shortcut()); }, 60000));
    EXPECT_FALSE(fs::exists(target_ / "docs"));
    EXPECT_FALSE(fs::exists(target_ / kAgentName));
    // Inno Setup's uninstaller runs from a copy in the temporary folder,
    // which it leaves there under Wine: the test takes away what its run left.
    for (const fs::path& entry : TemporaryEntries())
      if (std::find(temporary_before.begin(), temporary_before.end(), entry) == temporary_before.end())
        WaitFor([&] { return fs::remove_all(entry, ignored_) != static_cast<uintmax_t>(-1); }, 30000);
  }
  static std::vector<fs::path> TemporaryEntries() {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
      entries.push_back(entry.path());
    return entries;
  }

  // The installer's own exit code is the setup's, and the include read the
  // stub's switches as they were given: the run token the trace shows, the
  // setup file's path with its blanks.
  void HandsOnTheExitCodeAndReadsTheSwitches(const InstallerKind& kind) {
    project_.engine_arguments = std::string(kind.silent) + " /ExitCode=7";
    const fs::path setup = Setup(Installer(kind, "Switches.exe"));
    EXPECT_EQ(Run(setup), 7);
    EXPECT_TRUE(Traced(Ended("Switches.exe", "7", "completion signalled"))) << traced_;
    const std::string report = Report();
    const size_t token = traced_.find("/TH_ID=");
    ASSERT_NE(token, std::string::npos) << traced_;
    EXPECT_EQ("/TH_ID=" + Reported(report, "token") + " ",
              traced_.substr(token, traced_.find(' ', token) - token + 1))
        << report;
    EXPECT_EQ(Reported(report, "origin"), setup.string()) << report;
    EXPECT_EQ(Reported(report, "update"), "0") << report;
    EXPECT_EQ(Reported(report, "info"), "") << report;
  }

  std::string traced_;
  std::error_code ignored_;
  fs::path root_, setups_, target_, report_;
  pack::Project project_;
};

TEST_F(EngineSetup, NsisExampleInstallsTheTreeAndUninstalls) {
  if (const std::string reason = UnavailableReason(kNsis); !reason.empty()) GTEST_SKIP() << reason;
  InstallsTheTreeAndUninstalls(kNsis);
}

TEST_F(EngineSetup, InnoExampleInstallsTheTreeAndUninstalls) {
  if (const std::string reason = UnavailableReason(kInno); !reason.empty()) GTEST_SKIP() << reason;
  InstallsTheTreeAndUninstalls(kInno);
}

TEST_F(EngineSetup, NsisInstallerHandsOnItsExitCode) {
  if (const std::string reason = UnavailableReason(kNsis); !reason.empty()) GTEST_SKIP() << reason;
  HandsOnTheExitCodeAndReadsTheSwitches(kNsis);
}

TEST_F(EngineSetup, InnoInstallerHandsOnItsExitCode) {
  if (const std::string reason = UnavailableReason(kInno); !reason.empty()) GTEST_SKIP() << reason;
  HandsOnTheExitCodeAndReadsTheSwitches(kInno);
}

// A setup run hidden (/hide) starts the engine hidden: an NSIS installer
// made with the include turns silent even without its own /S (a hidden
// wizard would wait for ever for a click).
TEST_F(EngineSetup, NsisInstallerRunsSilentlyWhenTheSetupIsHidden) {
  if (const std::string reason = UnavailableReason(kNsis); !reason.empty()) GTEST_SKIP() << reason;
  const fs::path setup = Setup(Installer(kNsis, "Switches.exe"));
  EXPECT_EQ(Run(setup, "/hide"), 0);
  EXPECT_EQ(Reported(Report(), "silent"), "1") << Report();
  EXPECT_TRUE(Traced(Ended("Switches.exe", "0", "completion signalled"))) << traced_;
}

// What the trace says of an engine that did not signal completion: one that
// ended with 0 (an installer without the include) gets the reason and the
// page to read; one that could not start names the missing library.
TEST_F(EngineSetup, TheTraceTellsWhyARunDidNotComplete) {
  if (const std::string reason = UnavailableReason(kNsis); !reason.empty()) GTEST_SKIP() << reason;
  project_.engine_arguments = "/S /NoSignal";
  EXPECT_EQ(Run(Setup(Installer(kNsis, "Switches.exe"))), 0);
  EXPECT_TRUE(Traced(Ended("Switches.exe", "0",
                           "but it did not signal completion: it must delete the global atom " +
                               std::string(setup::kCompletionAtomPrefix) + "_")))
      << traced_;
  EXPECT_TRUE(Traced("(see docs/engines.md); the run counts as not completed")) << traced_;

  project_.engine_arguments = "";
  const long code =
      Run(Setup(fs::path(fixture::BuildDir()) / "bin" / "engine_needs_library" / "NeedsLibrary.exe"));
  EXPECT_EQ(static_cast<uint32_t>(code), setup::kLibraryNotFoundExitCode);
  EXPECT_TRUE(
      Traced("it could not start: a library it needs is missing (build it statically), completion not "
             "signalled"))
      << traced_;
}

// The C++ example engine, as the build makes it (static: it needs no
// runtime library beside it), installs the files the setup carries.
TEST_F(EngineSetup, ExampleEngineStartsAndInstalls) {
  project_.engine_arguments = "/TargetDir=\"" + target_.string() + "\"";
  const fs::path engine = fs::path(fixture::BuildDir()) / "bin" / "example" / "Engine.exe";
  EXPECT_EQ(
      Run(BuildEngineSetup(project_, engine, setups_ / "Example Setup.exe", {{"readme.txt", "the example"}})),
      0);
  EXPECT_TRUE(Traced(Ended("Engine.exe", "0", "completion signalled"))) << traced_;
  EXPECT_EQ(ReadAll(target_ / "readme.txt"), "the example");
  EXPECT_TRUE(fs::exists(target_ / kAgentName));
  EXPECT_NE(ReadAll(target_ / "install.log").find("Completed"), std::string::npos)
      << ReadAll(target_ / "install.log");
}

}  // namespace
