// The agent's flows through a recording host: the update (every shut-down
// method with the program running and not, restart on and off, the
// confirmations answered and forced, a refused or broken download, a setup
// that does not complete), inform mode, the check with its codes and the
// interactive check, the restart of the plain agent, the listener's events
// and the settings commands. Every decision is checked against what the
// host was asked to do, in order.
#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent/agent_flow_fixture.h"
#include "agent/perform_inform.h"
#include "agent/perform_update.h"
#include "agent/update_check.h"

namespace {

using namespace agent_flow;

TEST_F(AgentFlow, EveryShutDownMethodWithTheProgramRunningAndNot) {
  struct Case {
    const char* method;
    bool running;
    bool restart;
    std::vector<std::string> stop;  // the events of the shut-down, in order
    bool restarted;
  };
  const std::string wait = std::string("wait for ") + kProgram;
  const Case cases[] = {
      {"Using WM_CLOSE", true, true, {std::string("close ") + kProgram, wait}, true},
      {"Using WM_QUIT", true, true, {std::string("quit ") + kProgram, wait}, true},
      {"Using Terminate Process", true, false, {std::string("terminate ") + kProgram, wait}, false},
      {"Using WM_CLOSE", false, true, {std::string("close ") + kProgram, wait}, false},
      // Nothing stopped and no wait: the setup runs beside the program.
      {"Don't Shut Down", true, true, {}, false},
      // An unknown method (also none) stops nothing, but waits for the end.
      {"Using Magic", true, true, {wait + " (it ends by itself)"}, true},
      {"", false, true, {wait}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.running ? ", running" : ", not running"));
    Reset();
    Publish(std::string("ShutDownMethod=") + c.method + "\r\nRestartProcess=" + (c.restart ? "1" : "0") +
            "\r\n");
    if (c.running) host_.running[kProgram] = {};
    EXPECT_TRUE(Update().outcome.done());
    std::vector<std::string> stop;
    for (const std::string& event : host_.events)
      if (event.starts_with("close") || event.starts_with("quit") || event.starts_with("terminate") ||
          event.starts_with("wait"))
        stop.push_back(event);
    EXPECT_EQ(stop, c.stop);
    EXPECT_EQ(host_.Count("setup "), 1);
    EXPECT_EQ(host_.Count(std::string("start \"") + kProgram + "\" shown"), c.restarted ? 1 : 0);
    EXPECT_EQ(VersionOriginal(), 2);
    EXPECT_FALSE(host_.files.contains(kUpdateFile)) << "the update file goes after its run";
    EXPECT_TRUE(
        host_.Logged(std::string("Shut Down Process() - START  (") + kProgram + ")  Method: " + c.method));
  }
}

// The close request comes back after every OK until the program is closed;
// it names the program's file, not its display name.
TEST_F(AgentFlow, CloseRequestReturnsUntilTheProgramIsClosed) {
  Publish("ShutDownMethod=Issue a Message Box\r\nRestartProcess=1\r\n");
  host_.running[kProgram] = {};
  int boxes = 0;
  host_.on_box = [&](BoxKind, const std::string&) {
    if (++boxes == 3) host_.running.erase(kProgram);
  };
  EXPECT_TRUE(Update().outcome.done());
  EXPECT_EQ(host_.EventsStartingWith("attention 0: "),
            std::vector<std::string>(3, "attention 0: Please close App.exe."));
  EXPECT_EQ(host_.Count(std::string("start \"") + kProgram + "\" shown"), 1)
      << "restarted without a question";
}

TEST_F(AgentFlow, ConfirmationsAskAndTheAnswersCount) {
  struct Case {
    const char* what;
    const char* info;
    std::deque<bool> answers;
    std::vector<std::string> boxes;
    bool downloaded;
    bool updated;
  };
  const std::string download = "Download Test App?";
  const Case cases[] = {
      {"download asked: No",
       "RequestConfirmationBeforeDownload=1\r\n",
       {false},
       {"confirm 0: " + download + "<P>It installs at once."},
       false,
       false},
      {"download asked: Yes",
       "RequestConfirmationBeforeDownload=1\r\n",
       {true},
       {"confirm 0: " + download + "<P>It installs at once."},
       true,
       true},
      {"both asked: Yes, No",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeInstall=1\r\n",
       {true, false},
       {"confirm 0: " + download, "confirm 0: Install Test App?"},
       true,
       false},
      {"both asked: Yes, Yes",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeInstall=1\r\n",
       {true, true},
       {"confirm 0: " + download, "confirm 0: Install Test App?"},
       true,
       true},
      // Forced: told with OK only and no Close command (mode 2).
      {"both forced",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeDownloadForce=1\r\n"
       "RequestConfirmationBeforeInstall=1\r\nRequestConfirmationBeforeInstallForce=1\r\n",
       {false, false},
       {"attention 2: " + download, "attention 2: Test App will be installed."},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Publish(std::string("ShutDownMethod=Using WM_CLOSE\r\n") + c.info);
    host_.running[kProgram] = {};
    host_.answers = c.answers;
    const Outcome result = Update().outcome;
    std::vector<std::string> boxes;
    for (const std::string& event : host_.events)
      if (event.starts_with("confirm") || event.starts_with("attention")) boxes.push_back(event);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(host_.Count(std::string("download ") + kUpdateUrl + "/Setup2.exe"), c.downloaded ? 1 : 0);
    EXPECT_EQ(result.done(), c.updated);
    EXPECT_EQ(result.declined(), !c.updated) << "a No is the user's decision";
    EXPECT_EQ(VersionOriginal(), c.updated ? 2 : 1);
    // Nothing is stopped before the user said Yes to everything asked.
    EXPECT_EQ(host_.Count("close "), c.updated ? 1 : 0);
    // A No to the install prompt leaves the update file for the next time.
    EXPECT_EQ(host_.files.contains(kUpdateFile), c.downloaded && !c.updated);
  }
}

// The finish notice: told, or with the restart question whose answer counts.
TEST_F(AgentFlow, FinishNoticeAndTheRestartQuestion) {
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    Reset();
    Publish("ShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\nInformFinish=1\r\n");
    host_.running[kProgram] = {};
    host_.answers = {answer};
    EXPECT_TRUE(Update().outcome.done());
    EXPECT_EQ(host_.EventsStartingWith("confirm 1: "),
              std::vector<std::string>{"confirm 1: Test App is up to date.<P>Start it again?"});
    EXPECT_EQ(host_.Count("start "), answer ? 1 : 0);
  }
  // Without the restart, the notice only tells.
  Reset();
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRestartProcess=0\r\nInformFinish=1\r\n");
  EXPECT_TRUE(Update().outcome.done());
  EXPECT_EQ(host_.EventsStartingWith("attention 1: "),
            std::vector<std::string>{"attention 1: Test App is up to date."});
}

// A setup that does not complete leaves the version; the update file goes
// all the same, no finish notice is shown, and a stopped program comes back.
TEST_F(AgentFlow, ASetupThatDoesNotCompleteLeavesTheVersion) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\nInformFinish=1\r\n");
  host_.running[kProgram] = {};
  host_.setup_completes = false;
  const Outcome result = Update().outcome;
  EXPECT_TRUE(result.failed());
  EXPECT_EQ(VersionOriginal(), 1);
  EXPECT_FALSE(host_.files.contains(kUpdateFile));
  EXPECT_EQ(host_.Count("attention"), 0);
  EXPECT_EQ(host_.Count("confirm"), 0);
  EXPECT_EQ(host_.Count(std::string("start \"") + kProgram + "\" shown"), 1);
  EXPECT_TRUE(host_.Logged("PerformAutoUpdate() - END    Result=FALSE"));
}

// A received setup of another product, a server page in its place, or a
// broken transfer: nothing is stopped or run, and the user is told as the
// rules say.
TEST_F(AgentFlow, ARefusedOrBrokenDownloadStopsAndRunsNothing) {
  const std::string url = std::string(kUpdateUrl) + "/Setup2.exe";
  const std::string page = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>";
  struct Case {
    const char* what;
    fixture::ServedFile served;
    bool confirm;
    std::vector<std::string> boxes;
    bool declined;
  };
  const Case cases[] = {
      {"another product", AgentPackage("another product"), false, {"error 0: Vkz Hyyjgw Yzzyl!"}, false},
      {"server page",
       page,
       false,
       {"error 0: <B>404 File Not Found...</B><P><P>URL:  " + url +
        ".<P><P>Please make sure the file is available and access is allowed to this file."},
       false},
      // A failed transfer is told only when the download was confirmed.
      {"broken, not confirmed",
       fixture::ServedFile::Failing("the connection closed after 10 of 20 bytes"),
       false,
       {},
       false},
      {"broken, confirmed",
       fixture::ServedFile::Failing("the connection closed after 10 of 20 bytes"),
       true,
       {"confirm 0: Download Test App?<P>It installs at once.",
        "attention 0: " + url + "<P><P>Unable to Download File!"},
       false},
      {"aborted, confirmed",
       fixture::ServedFile::Aborted(),
       true,
       {"confirm 0: Download Test App?<P>It installs at once.", "attention 0: File Download Aborted!"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Publish(std::string("ShutDownMethod=Using WM_CLOSE\r\n") +
            (c.confirm ? "RequestConfirmationBeforeDownload=1\r\n" : ""));
    host_.served[url] = c.served;
    host_.running[kProgram] = {};
    const Outcome result = Update().outcome;
    std::vector<std::string> boxes;
    for (const std::string& event : host_.events)
      if (event.starts_with("confirm") || event.starts_with("attention") || event.starts_with("error"))
        boxes.push_back(event);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_FALSE(result.done());
    EXPECT_EQ(result.declined(), c.declined);
    EXPECT_EQ(host_.Count("close "), 0) << "nothing was stopped";
    EXPECT_EQ(host_.Count("setup "), 0) << "nothing ran";
    EXPECT_FALSE(host_.files.contains(kUpdateFile)) << "nothing of it is left";
    EXPECT_EQ(VersionOriginal(), 1);
  }
}

TEST_F(AgentFlow, InformModeShowsTheNoticeAndRecordsTheVersion) {
  const std::string inform_url = std::string(kUpdateUrl) + "/App.inform";
  struct Case {
    const char* what;
    std::string inform;
    bool shown;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"the product's notice", InformFile(kToken, "<B>Version 2</B> is out."), true, {}},
      {"another product's notice",
       InformFile("another product", "Buy this."),
       false,
       {"error 0: Vkz Hyyjgw Yzzyl!"}},
      {"a notice too large", InformFile(kToken, std::string(kMaxInformBytes, 'x')), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    host_.served[inform_url] = {c.inform};
    host_.served[std::string(kUpdateUrl) + "/App.info"] = {
        std::string("[General]\r\nAutoInform=1\r\n[NewSetup]\r\nVersionNew=2\r\nDownloadURL_UPDATE=") +
        kUpdateUrl +
        "\r\n[AutoInform]\r\nNameOfInformFile=App.inform\r\nDownloadURL_INFORM=http://shop.test/\r\n"};
    FetchInfo();
    EXPECT_EQ(PerformAutoInform(Context(), host_).outcome.done(), c.shown);
    EXPECT_EQ(host_.Count("notice: <B>Version 2</B> is out. url http://shop.test/"), c.shown ? 1 : 0);
    EXPECT_EQ(host_.EventsStartingWith("error"), c.boxes);
    EXPECT_EQ(VersionOriginal(), c.shown ? 2 : 1);
  }
}

// The check from the INFO file to the update: the codes, the stamp and the
// times it records, and what the listener hears.
TEST_F(AgentFlow, ACheckFindsTheUpdateAndRecordsItsStamp) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\n", kToken, 77);
  Context().listener = {0x99, 0x8000};
  Context().quit_countdown = 2;  // a limited run: no successor
  PerformShot(Context(), host_);
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 6 - OK"));
  EXPECT_EQ(Context().settings.Stamp(), 77);
  EXPECT_EQ(Context().settings.ProbeSecondsLast(), host_.now_seconds);
  EXPECT_EQ(Context().settings.ReAskSecondsLast(), host_.now_seconds);
  EXPECT_EQ(VersionOriginal(), 2);
  std::vector<std::string> posted = host_.EventsStartingWith("post ");
  EXPECT_EQ(posted,
            (std::vector<std::string>{"post 153 32768 40 1", "post 153 32768 40 2", "post 153 32768 41 1",
                                      "post 153 32768 41 2", "post 153 32768 42 1", "post 153 32768 42 2"}));
  EXPECT_EQ(host_.Count("start "), 0) << "a limited run does not restart the agent";

  // The same stamp again: too early, until an interactive check.
  host_.events.clear();
  Context().settings.SetVersionOriginal(1);
  PerformShot(Context(), host_);
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 2 - Too early for retesting"));
  EXPECT_EQ(host_.Count("setup "), 0);
}

TEST_F(AgentFlow, EveryCheckCode) {
  const std::string info_url = std::string(kUpdateUrl) + "/App.info";
  struct Case {
    const char* what;
    std::function<void(AgentFlow&)> arrange;
    int code;
  };
  const Case cases[] = {
      {"no INFO file", [](AgentFlow& t) { t.host_.served.erase(std::string(kUpdateUrl) + "/App.info"); }, 0},
      {"no installed version", [](AgentFlow& t) { t.Context().settings.SetVersionOriginal(0); }, 1},
      {"stamp acted on", [](AgentFlow& t) { t.Context().settings.SetStamp(5); }, 2},
      {"not higher", [](AgentFlow& t) { t.Context().settings.SetVersionOriginal(2); }, 3},
      {"valid for other versions",
       [info_url](AgentFlow& t) { t.host_.served[info_url].content += "ValidVersions=3,4\r\n"; }, 4},
      {"size differs",
       [info_url](AgentFlow& t) {
         auto& info = t.host_.served[info_url].content;
         info.replace(info.find("SizeOfUpdateFile="), 17, "SizeOfUpdateFile=9");
       },
       5},
      {"all passed", [](AgentFlow&) {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Publish("");
    c.arrange(*this);
    FetchInfo();
    const bool info_ok = host_.served.contains(info_url);
    const Outcome decision = GetOkToPerformAU(Context(), host_, info_ok);
    EXPECT_EQ(decision.done(), c.code == 6);
    EXPECT_EQ(host_.log.back().substr(0, 21), "GetOkToPerformAU = " + std::to_string(c.code) + " ");
  }
}

// An interactive check that finds nothing tells the user why.
TEST_F(AgentFlow, AnInteractiveCheckTellsWhyNothingHappened) {
  struct Case {
    const char* what;
    bool connected;
    bool served;
    bool developer;
    std::string box;
  };
  const Case cases[] = {
      {"no connection", false, false, false, "error 0: No connection.<P><P>no network"},
      {"no INFO file", true, false, false, "error 0: 404 File Not Found: http://updates.test/app/App.info"},
      {"nothing new", true, true, false, "attention 1: No update."},
      {"nothing new, developer", true, true, true,
       "attention 1: No update.<P><P>(3 - New version is not higher then old version)   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Publish("");
    Context().settings.SetVersionOriginal(2);
    if (!c.served) host_.served.clear();
    host_.connected = c.connected;
    host_.developer_mode = c.developer;
    Context().cycle_mode = CycleMode::kInteractive;
    PerformShot(Context(), host_);
    EXPECT_EQ(host_.EventsStartingWith(c.box.substr(0, c.box.find(' '))), std::vector<std::string>{c.box});
    EXPECT_EQ(host_.Count("window hidden"), 1);
  }
}

// An interactive check asks first, skips the download and install prompts
// and tells the end even without InformFinish.
TEST_F(AgentFlow, AnInteractiveCheckAsksOnlyWhetherToCheck) {
  Publish(
      "ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n"
      "RequestConfirmationBeforeInstall=1\r\nInformFinish=0\r\n");
  host_.WriteIni(kOriginal, "AutoUpdate", "s22", "Look for a new version of PROG_NAME?");
  host_.WriteIni(kOriginal, "OriginalSetup", "ProgramName", "Test App");
  Agent agent(Context(), host_);
  Context().quit_countdown = 100;
  agent.RunSettingsCommand(kRequestCheck, kInteractiveCheck);
  agent.AgentTimerTick();
  std::vector<std::string> boxes;
  for (const std::string& event : host_.events)
    if (event.starts_with("confirm") || event.starts_with("attention")) boxes.push_back(event);
  EXPECT_EQ(boxes, (std::vector<std::string>{"confirm 1: Look for a new version of Test App?",
                                             "attention 1: Test App is up to date."}));
  EXPECT_EQ(VersionOriginal(), 2);
  EXPECT_EQ(Context().cycle_mode, CycleMode::kNormal) << "the mode returns at the end of the tick";

  // A No to the check prompt checks nothing.
  host_.events.clear();
  host_.answers = {false};
  agent.RunSettingsCommand(kRequestCheck, kInteractiveCheck);
  agent.AgentTimerTick();
  EXPECT_EQ(host_.Count("download "), 0);
}

TEST_F(AgentFlow, ThePlainAgentTakesOverUnlessTheRunWasLimited) {
  Context().overrides.Set(Override::kConfirmDownload, 1);
  Context().quit_countdown = -1;
  ReStartAutoUpdateExe(Context(), host_);
  EXPECT_EQ(host_.events,
            (std::vector<std::string>{
                "start \"C:\\App\\AppAgent.exe\" /_ZZ=99 /WAIT=10 /TRANSIENT=|255|1|255|255|255|"
                "255|255|255| hidden",
                "end agent window"}));
  host_.events.clear();
  Context().quit_countdown = 2;
  ReStartAutoUpdateExe(Context(), host_);
  EXPECT_TRUE(host_.events.empty());
}

// An agent built with "pauses = none" asks for none of its pacing pauses on
// the way of an update (around the transfers, after the prompts, before the
// plain agent takes over), and does everything else as the usual agent does.
TEST_F(AgentFlow, AnAgentWithoutPausesAsksForNoPacingWait) {
  std::vector<std::string> usual_events;
  for (const std::string options : {"", "|Pauses=none|"}) {
    SCOPED_TRACE(options);
    Reset(options);
    EXPECT_EQ(Context().pacing, options.empty() ? setup::Pacing::kSpecified : setup::Pacing::kNone);
    Publish(
        "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeInstall=1\r\n"
        "ShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\n");
    host_.running[kProgram] = {};
    EXPECT_TRUE(Update().outcome.done());
    ReStartAutoUpdateExe(Context(), host_);
    EXPECT_EQ(host_.Count("setup "), 1);
    EXPECT_EQ(host_.Count(std::string("start \"") + kProgram + "\" shown"), 1);
    if (options.empty()) {
      // Two transfers with a pause on each side, the two prompts, the
      // restart.
      EXPECT_EQ(host_.clock_ms, 4 * 500u + 500u + 100u + 1000u);
      usual_events = host_.events;
    } else {
      EXPECT_EQ(host_.clock_ms, 0u) << "no pacing pause";
      EXPECT_EQ(host_.events, usual_events);
    }
  }
}

// The settings commands read and write the ".original" file and the run's
// state; the private messages register the listener and carry the commands.
TEST_F(AgentFlow, SettingsCommandsAndPrivateMessages) {
  Agent agent(Context(), host_);
  EXPECT_EQ(agent.RunSettingsCommand(kReadVersionOriginal, 0), 1);
  agent.RunSettingsCommand(kWriteProbeSecondsInterval, 86400);
  EXPECT_EQ(agent.RunSettingsCommand(kReadProbeSecondsInterval, 0), 86400);
  agent.RunSettingsCommand(kWriteReAskSecondsLast, -1);  // a clock value counts unsigned
  EXPECT_EQ(Context().settings.ReAskSecondsLast(), 4294967295);
  agent.RunSettingsCommand(kSetFirstOverride + 1, 0x101);
  EXPECT_EQ(Context().overrides.Raw(Override::kConfirmDownload), 1);
  EXPECT_EQ(agent.RunSettingsCommand(99, 5), 0);

  int64_t result = 0;
  EXPECT_FALSE(agent.OnPrivateMessage(kLocalMessage, 0x77, 0x9000, result));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"post 119 36864 50 4660", "post 119 36864 51 1125"}));
  EXPECT_TRUE(agent.OnPrivateMessage(kAgentMessage, kReadVersionOriginal, 0, result));
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(agent.OnPrivateMessage(kShutDownMessage, 3, 0, result));
  EXPECT_EQ(Context().quit_countdown, 3);
  agent.EndOfLoop();
  EXPECT_EQ(host_.events.back(), "post 119 36864 43 0");
}

// Ticks: checks start with the fourth tick, an interval of 0 checks once per
// run, the quit countdown ends the loop at 0 and the tick still works.
TEST_F(AgentFlow, TicksCountDownToTheFirstCheckAndTheQuit) {
  host_.WriteIni(kOriginal, "OriginalSetup", "ProbeSecondsInterval", "0");
  Agent agent(Context(), host_);
  Context().quit_countdown = 5;
  const std::string check = std::string("download ") + kUpdateUrl + "/App.info";
  for (int tick = 1; tick <= 3; ++tick) agent.AgentTimerTick();
  EXPECT_EQ(host_.Count(check), 0);
  for (int tick = 4; tick <= 6; ++tick) agent.AgentTimerTick();
  EXPECT_EQ(host_.Count(check), 1) << "one check per run, at the fourth tick";
  EXPECT_EQ(host_.Count("end message loop"), 1);
  EXPECT_EQ(Context().quit_countdown, -1);
}

}  // namespace
