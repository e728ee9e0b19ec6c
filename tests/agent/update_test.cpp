// Updates end to end under Wine: an installed test application (version 1)
// with its agent, a new setup (version 2, made with the builder, its test
// engine installing the application) and the INFO file served by the private
// nginx. The agent finds the update, stops the application the way the INFO
// file says, runs the setup, records the version, asks or tells the user
// (answered with key presses on the real boxes) and restarts what it stopped.
// The decisions of every case (each shut-down method, each answer, refused
// files) are proved in milliseconds by the host tests (agent_flow_test);
// these prove them on real programs, boxes, setups and servers.
#include <algorithm>
#include <cstdio>

#include "box_driver.h"
#include "package/file_source_win32.h"
#include "package/pe_certificate.h"
#include "test_signing.h"
#include "update_fixture.h"

namespace {

using namespace agent_test;

// The shut-down methods on a real program and a real setup; the decisions of
// every method, running or not, are the host tests' (agent_flow_test).
TEST_F(AgentUpdate, ShutDownMethodsOnARealProgram) {
  struct Case {
    const char* method;
    bool app_running;
    bool restart;
    char answer;  // to the finish notice; 0: no notice expected
    const char* app_log;
    bool restarted;
    bool updated;
  };
  const Case cases[] = {
      {"Using WM_CLOSE", true, true, 'y', "WM_CLOSE 15 255", true, true},
      {"Using Terminate Process", true, false, 0, "", false, true},
      // The setup cannot replace a program that still runs: the update does
      // not complete, and the installed version stays.
      {"Don't Shut Down", true, true, 0, "", false, false},
  };
  int stamp = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.app_running ? ", running" : ", not running"));
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    fs::remove(report_);
    fs::remove(app_ / "TestApp.exe.log");
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_app\\TestApp.exe", App(),
                  fs::copy_options::overwrite_existing);
    Publish("ShutDownMethod=" + std::string(c.method) + "\r\nRestartProcess=" + (c.restart ? "1" : "0") +
                "\r\nInformFinish=" + (c.answer ? "1" : "0") + "\r\n",
            kToken, ++stamp);
    std::unique_ptr<Program> app;
    if (c.app_running) app = StartApp();
    {
      fixture::BoxAnswerer answerer(
          [&](HWND box, const std::string&) { fixture::PressAltKey(box, c.answer); });
      UpdateOnce();
      ASSERT_EQ(answerer.Texts().size(), c.answer ? 1u : 0u) << LogText();
      if (c.answer) {
        EXPECT_NE(answerer.Texts()[0].find("Test App is up to date."), std::string::npos)
            << answerer.Texts()[0];
        EXPECT_NE(answerer.Texts()[0].find("Start it again?"), std::string::npos) << answerer.Texts()[0];
      }
    }
    EXPECT_EQ(Updated(), c.updated) << LogText();
    EXPECT_EQ(VersionOriginal(), c.updated ? 2 : 1);
    EXPECT_FALSE(fs::exists(app_ / kUpdateName)) << "the update file goes after its run";
    EXPECT_NE(Report().find("/OriginalInfoFile=\"" + LocalInfo().string() + "\""), std::string::npos)
        << Report();
    const std::string log = AppLog();
    if (*c.app_log) {
      EXPECT_NE(log.find(c.app_log), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("version 2.0") != std::string::npos, c.restarted) << log;
    // The application's old process has ended in every case that stops it.
    if (app && std::string(c.method) != "Don't Shut Down") {
      EXPECT_NE(app->Wait(10000), -1);
    }
    // What was restarted (or left running) goes before the next case.
    while (TerminateProcessByPath(App().string())) ::Sleep(200);
  }
}

// The update folder written by "dunvex-pack publish" (its Windows build, run
// as a publisher runs it) and served by nginx: no INFO key is written by
// hand, and the agent closes the program, runs the setup and restarts the
// new version.
TEST_F(AgentUpdate, UpdatesFromAFolderWrittenByPublish) {
  const fs::path setup = root_ / kUpdateName;
  BuildUpdate(setup);
  const fs::path project = root_ / "app.dvxproj";
  web::WriteAll(project, "[package]\r\nengine = Engine.exe\r\n[agent]\r\nUpdateURL = " + project_.update_url +
                             "\r\nInfoFileName = " + kInfoName + "\r\nAgentExeName = " + kAgentName +
                             "\r\nProductToken = " + kToken +
                             "\r\n[publish]\r\nversion = 2\r\nvalid_versions = 1\r\nshutdown = close\r\n"
                             "running_process = <InstallDir>TestApp.exe\r\nrestart = yes\r\n"
                             "program_name = Test App\r\n");
  Program publish(fixture::BuildDir() + "\\tools\\pack\\dunvex-pack.exe",
                  "publish \"" + project.string() + "\" --setup \"" + setup.string() + "\" --output \"" +
                      served_.string() + "\"");
  ASSERT_EQ(publish.Wait(60000), 0);
  EXPECT_EQ(ReadIniString((served_ / kInfoName).string(), "NewSetup", "ShutDownMethod", ""),
            "Using WM_CLOSE");

  auto app = StartApp();
  UpdateOnce();
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_NE(LogText().find("GetOkToPerformAU = 6 - OK"), std::string::npos) << LogText();
  ExpectClosedAndRestartedAsVersion2(*app, "WM_CLOSE");
}

// An agent and an update built with "pauses = none" ([package] pauses):
// the same update without the pacing. The application is closed and waited
// for, the setup runs and completes, the version is recorded and the new
// version restarted.
TEST_F(AgentUpdate, WithoutPausesTheUpdateIsTheSame) {
  project_.no_pauses = true;
  InstallAgent();
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\n");
  auto app = StartApp();
  UpdateOnce();
  EXPECT_TRUE(Updated()) << LogText();
  ExpectClosedAndRestartedAsVersion2(*app, "WM_CLOSE 15 255");
}

TEST_F(AgentUpdate, ThePlainAgentTakesOverAfterAnUpdate) {
  Publish("");
  EXPECT_EQ(StartPlainAgent(), 0);
  ASSERT_TRUE(WaitForAgentWindow());
  const HWND old_window = AgentWindow();
  Command(31);
  ASSERT_TRUE(WaitForLog(".. ReStartAutoUpdateExe() - End", 1, 60000)) << LogText();
  EXPECT_NE(LogText().find("/_ZZ=99 /WAIT=10 /TRANSIENT=|255|255|255|255|255|255|255|255|"),
            std::string::npos);
  // The renewed copy: a new window, after the old copy has gone.
  EXPECT_TRUE(WaitFor([&] { return AgentWindow() != nullptr && AgentWindow() != old_window; }, 60000))
      << LogText();
  EXPECT_EQ(VersionOriginal(), 2);
  Command(30, 0);
  EXPECT_TRUE(WaitForAgentGone());
}

// A forced confirmation on the real box: OK only, no working Close command,
// and the update goes on. Every answer and its effect is the host tests'.
TEST_F(AgentUpdate, ForcedConfirmationsOnTheRealBoxes) {
  SetOriginal("AutoUpdate", "s11", "Download PROG_NAME?");
  SetOriginal("AutoUpdate", "s20", "PROG_NAME will be installed.");
  Publish(
      "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeDownloadForce=1\r\n"
      "RequestConfirmationBeforeInstall=1\r\nRequestConfirmationBeforeInstallForce=1\r\n");
  bool close_refused = true;
  fixture::BoxAnswerer answerer([&](HWND window, const std::string&) {
    // A forced notice has no working Close command: the box stays.
    ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::Sleep(500);
    close_refused = close_refused && ::IsWindow(window);
    EXPECT_EQ(window_test::Buttons(window).size(), 1u) << "only OK";
    fixture::PressAltKey(window, 'o');
  });
  UpdateOnce();
  ASSERT_EQ(answerer.Texts().size(), 2u);
  EXPECT_NE(answerer.Texts()[0].find("Download Test App?"), std::string::npos) << answerer.Texts()[0];
  EXPECT_NE(answerer.Texts()[1].find("Test App will be installed."), std::string::npos)
      << answerer.Texts()[1];
  EXPECT_TRUE(close_refused);
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_EQ(VersionOriginal(), 2);
}

// A download that does not bring the setup runs nothing: a server page
// served in place of the file, and a server that stops in the middle (and
// so breaks off every attempt of the check). A missing file never gets that
// far: its size does not match.
TEST_F(AgentUpdate, ABrokenDownloadRunsNothing) {
  // The partial file of the update beside the program (Setup2.exe.N).
  const auto KeptFiles = [this] {
    std::vector<fs::path> kept;
    const std::string prefix = std::string(kUpdateName) + ".";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(app_, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix) && name.size() > prefix.size() &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        kept.push_back(entry.path());
    }
    return kept;
  };
  SetOriginal("AutoUpdate", "s5", "Unable to Download File!");
  const struct Case {
    const char* name;
    const char* told;  // a part of a box the user sees; nullptr: no box
  } cases[] = {
      {"missing", nullptr},
      {"server page", "404 File Not Found..."},
      {"server stopped", "Unable to Download File!"},
  };
  int stamp = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const bool stopped = name == "server stopped";
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    fs::remove(Log());
    const char* server = stopped ? "agentdoomed" : "main";
    Publish("ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n", kToken, ++stamp);
    WriteIniString((served_ / kInfoName).string(), "NewSetup", "DownloadURL_UPDATE",
                   web::Url("/" + name_, server));
    if (name == "missing") fs::remove(served_ / kUpdateName);
    if (name == "server page") {
      // What a misconfigured server sends with status 200, announced with
      // its own length so that the size check passes.
      const std::string page =
          "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
      web::WriteAll(served_ / kUpdateName, page);
      WriteIniString((served_ / kInfoName).string(), "NewSetup", "SizeOfUpdateFile",
                     std::to_string(page.size()));
    }
    auto app = StartApp();
    std::vector<std::string> texts;
    {
      fixture::BoxAnswerer answerer([&](HWND box, const std::string& text) {
        // Yes to the download; once it runs, the server goes away.
        if (stopped && text.find("Unable") == std::string::npos) {
          // The slow server needs many seconds for the setup: stopped once
          // the first bytes are beside the program, the transfer breaks in
          // its middle.
          fixture::PressAltKey(box, 'y');
          WaitFor(
              [&] {
                const std::vector<fs::path> kept = KeptFiles();
                std::error_code gone;
                return !kept.empty() && fs::file_size(kept[0], gone) > 0 && !gone;
              },
              30000);
          web::StopDoomedServer(server);
          return;
        }
        PressYesOrOk(box);
      });
      EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
      EXPECT_TRUE(WaitForLog("GetOkToPerformAU = ", 1, 60000)) << LogText();
      EXPECT_TRUE(WaitForAgentGone(120000));
      texts = answerer.Texts();
    }
    EXPECT_FALSE(Updated()) << LogText();
    if (name == "missing") {
      EXPECT_NE(LogText().find("HttpSize=-1"), std::string::npos) << LogText();
    }
    EXPECT_EQ(VersionOriginal(), 1);
    EXPECT_EQ(Report(), "") << "no setup ran";
    EXPECT_EQ(AppLog().find("WM_CLOSE"), std::string::npos) << "the application was not stopped";
    EXPECT_FALSE(fs::exists(app_ / kUpdateName));
    if (stopped) {
      // A server that breaks off every attempt: given up after the last one,
      // and what arrived waits beside the program for the next check, never
      // run.
      EXPECT_NE(LogText().find("Download attempt 4 of 4 in 8 s: "), std::string::npos) << LogText();
      EXPECT_EQ(LogText().find("Download attempt 5"), std::string::npos) << LogText();
      const std::vector<fs::path> kept = KeptFiles();
      ASSERT_EQ(kept.size(), 1u) << LogText();
      EXPECT_TRUE(fs::exists(app_ / (std::string(kUpdateName) + ".resume"))) << "and its record";
      const fs::path& partial = kept[0];
      const std::string setup = ReadAll(served_ / kUpdateName);
      const std::string arrived = ReadAll(partial);
      EXPECT_GT(arrived.size(), 0u);
      EXPECT_LT(arrived.size(), setup.size());
      EXPECT_TRUE(setup.starts_with(arrived));
    }
    if (c.told == nullptr) {
      // Only the confirmation of the download would have asked; it never came.
      EXPECT_TRUE(texts.empty()) << texts[0];
      continue;
    }
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find(c.told) != std::string::npos; }))
        << "the user is told: " << c.told << "\n"
        << ::testing::PrintToString(texts);
  }
}

// An agent installed from a signed setup runs only update files its
// publisher signed; the renewed agent carries the signature on.
TEST_F(AgentUpdate, ASignedAgentRunsOnlyItsPublishersUpdates) {
  if (const std::string reason = fixture::SigningSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  SignInPlace(Agent(), "a");
  const struct Case {
    const char* signer;
    const char* refusal;  // nullptr: the update runs
  } cases[] = {
      {"b", "It is signed by CN=Example Publisher B, O=Example Publisher B, C=DE."},
      {"", "It is not signed."},
      {"a-altered", "Its signature is not valid: the file was changed after it was signed."},
      {"a", nullptr},
  };
  int stamp = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("update signed by '") + c.signer + "'");
    fs::remove(report_);
    Publish("", kToken, ++stamp, c.signer);
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    UpdateOnce();
    EXPECT_EQ(Updated(), c.refusal == nullptr) << LogText();
    if (c.refusal == nullptr) break;
    ASSERT_EQ(answerer.Texts().size(), 1u) << "one error box";
    const std::string& box = answerer.Texts()[0];
    EXPECT_NE(box.find("The setup file Setup2.exe is not signed by the publisher of this program"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find(c.refusal), std::string::npos) << box;
    EXPECT_NE(LogText().find("ERROR: The setup file Setup2.exe is not signed"), std::string::npos)
        << LogText();
    EXPECT_EQ(VersionOriginal(), 1);
    EXPECT_FALSE(fs::exists(app_ / kUpdateName)) << "the refused file is deleted";
    EXPECT_EQ(Report(), "") << "no setup ran";
  }
  EXPECT_EQ(VersionOriginal(), 2);
  Win32FileSource renewed(Win32FileSource::OpenShared(Agent().string()));
  EXPECT_TRUE(package::FindCertificateTable(renewed).has_value()) << "the renewed agent is signed as before";
}

}  // namespace
