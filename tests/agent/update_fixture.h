// The fixture of the update tests: an installed test application (version
// 1) with its agent, a new setup (version 2, made with the builder, its test
// engine installing the application) and the INFO file served by the private
// nginx; one update check as a limited run, and what it left.
#pragma once

#include <memory>
#include <string>

#include "agent_fixture.h"
#include "box_driver.h"
#include "test_signing.h"

namespace agent_test {

inline constexpr char kUpdateName[] = "Setup2.exe";

// Yes on a question, OK on a notice.
inline void PressYesOrOk(HWND box) {
  fixture::PressAltKey(box, 'y');
  ::Sleep(300);
  if (::IsWindow(box)) fixture::PressAltKey(box, 'o');
}

class AgentUpdate : public AgentInstallation {
 protected:
  void SetUp() override {
    AgentInstallation::SetUp();
    report_ = root_ / "engine-report.txt";
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", report_.string().c_str());
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_app\\TestApp.exe", App());
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    SetOriginal("OriginalSetup", "ProbeSecondsInterval", "-1");
    SetOriginal("Directories", "TargetDir", app_.string());
    SetOriginal("AutoUpdate", "s15", "Please close PROG_NAME.");
    SetOriginal("AutoUpdate", "s16", "PROG_NAME is up to date.");
    SetOriginal("AutoUpdate", "s17", "<P>Start it again?");
    InstallAgent();
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", nullptr);
    // A restarted application would outlive the test program and hold the
    // test runner's output open.
    while (TerminateProcessByPath(App().string())) ::Sleep(200);
    AgentInstallation::TearDown();
  }

  fs::path App() const { return app_ / "TestApp.exe"; }
  std::string AppLog() const { return ReadAll(app_ / "TestApp.exe.log"); }
  std::string Report() const { return ReadAll(report_); }

  // The new setup (version 2) at `output`.
  void BuildUpdate(const fs::path& output, const std::string& token = kToken) {
    const fs::path files = root_ / "update-files";
    fs::create_directories(files);
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_engine\\Engine.exe", files / "Engine.exe",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_app_v2\\TestApp.exe", files / "TestApp.exe",
                  fs::copy_options::overwrite_existing);
    // The new setup carries the agent's own list and log flag: the copy of
    // itself it writes during the update is the renewed agent.
    pack::Project project = project_;
    project.agent_mode = false;
    project.engine_arguments = "/InstallTo=" + app_.string();
    project.product_token = token;
    web::BuildSetup(project, files, output);
  }
  // The new setup, served with its INFO file. `info` adds keys to NewSetup.
  // `signer`: empty for an unsigned setup, else as SignInPlace.
  void Publish(const std::string& info, const std::string& token = kToken, int stamp = 2,
               const std::string& signer = "") {
    BuildUpdate(served_ / kUpdateName, token);
    if (!signer.empty()) SignInPlace(served_ / kUpdateName, signer);
    ServeInfo("[NewSetup]\r\nVersionNew=2\r\nStamp=" + std::to_string(stamp) +
              "\r\nDownloadURL_UPDATE=" + web::Url("/" + name_) + "\r\nNameOfUpdateFile=" + kUpdateName +
              "\r\nSizeOfUpdateFile=" + std::to_string(fs::file_size(served_ / kUpdateName)) +
              "\r\nRunningProcess=<InstallDir>TestApp.exe\r\nProgramName=Test App\r\n" + info);
  }
  // Signs `file` as `signer` of the test PKI (see fixture::SignFileAs). The
  // signing script works under Z:, where the PKI lies.
  void SignInPlace(const fs::path& file, const std::string& signer) const {
    const fs::path work = fixture::SigningState() / "work" / ("agent-" + name_);
    fs::create_directories(work);
    const fs::path in = work / "unsigned.exe";
    const fs::path out = work / "signed.exe";
    // The runtime's copy refuses to replace a file even when asked to.
    fs::remove(in);
    fs::copy_file(file, in);
    std::string error;
    ASSERT_TRUE(fixture::SignFileAs(signer, in, out, error)) << error;
    fs::remove(file);
    fs::copy_file(out, file);
  }
  // The application, started as the user starts it.
  std::unique_ptr<Program> StartApp(const std::string& arguments = "/Windows=plain") {
    auto app = std::make_unique<Program>(App().string(), arguments);
    EXPECT_TRUE(WaitFor([this] { return AppLog().find("started") != std::string::npos; }, 15000));
    return app;
  }
  // One update check as a limited run ("/TEST=1"): the copy ends after it.
  void UpdateOnce() {
    fs::remove(Log());
    EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
    EXPECT_TRUE(WaitForLog("PerformAutoUpdate() - END", 1, 60000)) << LogText();
    EXPECT_TRUE(WaitForAgentGone(60000));
  }
  bool Updated() const {
    return LogText().find("PerformAutoUpdate() - END    Result=TRUE") != std::string::npos;
  }
  int VersionOriginal() const { return std::stoi("0" + OriginalValue("OriginalSetup", "VersionOriginal")); }
  // After an update that closes version 1 with WM_CLOSE (its log shows
  // `close_line`) and restarts it: version 1 ended and version 2 runs; it
  // goes before the next test.
  void ExpectClosedAndRestartedAsVersion2(Program& version1, const std::string& close_line) {
    EXPECT_EQ(VersionOriginal(), 2);
    EXPECT_NE(version1.Wait(10000), -1) << "version 1 was closed";
    const std::string log = AppLog();
    EXPECT_NE(log.find(close_line), std::string::npos) << log;
    EXPECT_NE(log.find("version 2.0"), std::string::npos) << "restarted as version 2: " << log;
    while (TerminateProcessByPath(App().string())) ::Sleep(200);
  }

  fs::path report_;
};

}  // namespace agent_test
