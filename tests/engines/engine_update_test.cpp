// Updates through the installed agent to a setup whose engine is an NSIS or
// Inno Setup installer made with our include, end to end under Wine against
// the private nginx: the installer signals completion, so the agent records
// the new version and the update is not fetched again; an installer that
// does not signal leaves the agent log line that says why.
#include "agent_fixture.h"
#include "engine_installers.h"

namespace {

using namespace agent_test;
using engines::InstallerKind;
using engines::kInno;
using engines::kNsis;

constexpr char kUpdateName[] = "Setup2.exe";

class EngineUpdate : public AgentInstallation {
 protected:
  void SetUp() override {
    AgentInstallation::SetUp();
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    SetOriginal("OriginalSetup", "ProbeSecondsInterval", "-1");
    SetOriginal("Directories", "TargetDir", app_.string());
    InstallAgent();
  }
  void TearDown() override {
    AgentInstallation::TearDown();
    std::error_code ignored;
    fs::remove_all(engines::ShortcutFolder(), ignored);
  }

  // The new setup (version 2) with `installer` as its engine, served with
  // its INFO file of `stamp`. As a publisher packs it: only the installer's
  // own silent switches; the include finds the installation from the agent.
  void Publish(const InstallerKind& kind, const fs::path& installer, const std::string& arguments,
               int stamp) {
    pack::Project project = project_;
    project.agent_mode = false;
    project.engine_arguments = std::string(kind.silent) + arguments;
    engines::BuildEngineSetup(project, installer, served_ / kUpdateName);
    ServeInfo(Info(stamp));
  }
  std::string Info(int stamp) const {
    return "[NewSetup]\r\nVersionNew=2\r\nStamp=" + std::to_string(stamp) +
           "\r\nDownloadURL_UPDATE=" + web::Url("/" + name_) + "\r\nNameOfUpdateFile=" + kUpdateName +
           "\r\nSizeOfUpdateFile=" + std::to_string(fs::file_size(served_ / kUpdateName)) +
           "\r\nRunningProcess=<InstallDir>ExampleApp.exe\r\nProgramName=Example App\r\n";
  }
  // One check as a limited run ("/TEST=1"): the copy ends after it.
  void CheckOnce(const char* logged = "PerformAutoUpdate() - END") {
    fs::remove(Log());
    EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
    EXPECT_TRUE(WaitForLog(logged, 1, 120000)) << LogText();
    EXPECT_TRUE(WaitForAgentGone(60000));
  }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  size_t SetupDownloads() const {
    return web::CountOf(web::AccessLog(), "GET /" + name_ + "/" + kUpdateName);
  }
  int VersionOriginal() const { return std::stoi("0" + OriginalValue("OriginalSetup", "VersionOriginal")); }

  // The example installer of version 2 updates the installation: the agent
  // counts it, and a check after it (the publisher republished the same
  // version) fetches nothing.
  void UpdateCompletes(const InstallerKind& kind) {
    Publish(kind, engines::Example(kind, 2), "", 2);
    CheckOnce();
    EXPECT_TRUE(Logged("PerformAutoUpdate() - END    Result=TRUE")) << LogText();
    const std::string name = engines::Example(kind, 2).filename().string();
    EXPECT_TRUE(Logged("Setup engine " + name + " ended: exit code 0, completion signalled")) << LogText();
    EXPECT_EQ(VersionOriginal(), 2);
    // Installed where the agent lies, without a folder on the command line.
    const fs::path tree = engines::AppTree(2);
    for (const fs::path& file : engines::FilesUnder(tree)) {
      if (file.filename() == "ExampleApp.original") continue;  // an update keeps the installation's own
      EXPECT_EQ(ReadAll(app_ / file), ReadAll(tree / file)) << file;
    }
    const size_t downloads = SetupDownloads();
    EXPECT_GE(downloads, 1u);

    ServeInfo(Info(3));
    CheckOnce("GetOkToPerformAU = ");
    EXPECT_TRUE(Logged("GetOkToPerformAU = 3")) << "the version is not higher: " << LogText();
    EXPECT_EQ(SetupDownloads(), downloads) << "no second download";
    EXPECT_EQ(VersionOriginal(), 2);
  }
};

TEST_F(EngineUpdate, NsisUpdateCompletes) {
  if (const std::string reason = engines::UnavailableReason(kNsis); !reason.empty()) GTEST_SKIP() << reason;
  UpdateCompletes(kNsis);
}

TEST_F(EngineUpdate, InnoUpdateCompletes) {
  if (const std::string reason = engines::UnavailableReason(kInno); !reason.empty()) GTEST_SKIP() << reason;
  UpdateCompletes(kInno);
}

// The installer ends with 0 but never deletes the atom (built without the
// include's signal): the update does not count, and the agent log says why
// and where to read how an engine signals.
TEST_F(EngineUpdate, AnInstallerThatDoesNotSignalIsNamedInTheLog) {
  if (const std::string reason = engines::UnavailableReason(kNsis); !reason.empty()) GTEST_SKIP() << reason;
  Publish(kNsis, engines::Installer(kNsis, "Switches.exe"), " /NoSignal", 2);
  CheckOnce();
  EXPECT_TRUE(Logged("PerformAutoUpdate() - END    Result=FALSE")) << LogText();
  EXPECT_TRUE(
      Logged("Setup engine Switches.exe ended: exit code 0, but it did not signal completion: it must "
             "delete the global atom DgbtFbirzkBwsdYkysvAhAlhzib_"))
      << LogText();
  EXPECT_TRUE(Logged("(see docs/engines.md); the run counts as not completed")) << LogText();
  EXPECT_EQ(VersionOriginal(), 1);
}

}  // namespace
