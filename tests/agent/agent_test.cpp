// The agent end to end under Wine: a real agent executable in an installed
// application's folder, its X_ copy started hidden, driven by the switches of
// a second start, by settings commands sent to its window and by INFO files
// that the private nginx serves; read back through its log, its settings file,
// its trace, the server's log and a listener window.
#include <cstdio>

#include "agent_fixture.h"
// After windows.h, which it needs.
#include <psapi.h>

#include "box_driver.h"
#include "util/system_info.h"
#include "util/text_format.h"

namespace {

using namespace agent_test;

class AgentCore : public AgentInstallation {
 protected:
  void Install(int version = 1, int interval = -1) {
    SetOriginal("OriginalSetup", "VersionOriginal", std::to_string(version));
    SetOriginal("OriginalSetup", "ProbeSecondsInterval", std::to_string(interval));
    InstallAgent();
  }
  // Starts the copy and waits for its window.
  void StartCopy(const std::string& arguments = "") {
    EXPECT_EQ(StartPlainAgent(arguments), 0);
    ASSERT_TRUE(WaitForAgentWindow());
  }
  // A check asked for through the agent's window, and its code from the log.
  std::string CheckNow() {
    const size_t before = web::CountOf(LogText(), "GetOkToPerformAU = ");
    Command(31);
    if (!WaitForLog("GetOkToPerformAU = ", before + 1)) return "no check";
    const std::string log = LogText();
    const size_t at = log.rfind("GetOkToPerformAU = ");
    return log.substr(at + 19, log.find('\r', at) - at - 19);
  }
};

TEST_F(AgentCore, CopyRunsHiddenUntilASecondStartStopsIt) {
  Install();
  StartCopy();
  const HWND window = AgentWindow();
  EXPECT_FALSE(::IsWindowVisible(window)) << "the agent lives without a window on screen";
  EXPECT_TRUE(fs::exists(XCopy()));
  // Another plain start while the copy runs starts no second copy.
  EXPECT_EQ(StartPlainAgent(), 0);
  EXPECT_EQ(AgentWindow(), window);

  EXPECT_EQ(StartPlainAgent("/STOP=0"), 0);
  EXPECT_TRUE(WaitForAgentGone()) << "the copy quits on its next tick and removes itself";
  const std::string log = LogText();
  EXPECT_NE(log.find("PostProcessMessage(wm_ShutDown) to: " + XCopy().string()), std::string::npos) << log;
  EXPECT_NE(log.find(" X CheckTestMode"), std::string::npos) << log;
  EXPECT_NE(log.find(" X DeleteMySelf"), std::string::npos) << log;
  EXPECT_NE(log.find(" X === EXIT === " + XCopy().string()), std::string::npos) << log;
}

TEST_F(AgentCore, TestSwitchStartsACopyThatChecksOnceAndEnds) {
  ServeInfo("[NewSetup]\r\nVersionNew=1\r\nStamp=4\r\n");
  Install();
  EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
  EXPECT_TRUE(WaitForLog("GetOkToPerformAU = 3 - New version is not higher then old version")) << LogText();
  EXPECT_TRUE(WaitForAgentGone()) << "a copy started for one check ends after it";
  EXPECT_EQ(web::CountOf(LogText(), "GetOkToPerformAU = "), 1u);
  EXPECT_NE(LogText().find("AU_PerformUpdateCycle (1)"), std::string::npos);
  EXPECT_NE(ReadAll(LocalInfo()).find("VersionNew=1"), std::string::npos) << "the INFO file is kept beside";
}

TEST_F(AgentCore, ListenerHearsRegistrationChecksAndTheEnd) {
  ServeInfo("[NewSetup]\r\nVersionNew=1\r\n");
  Install();
  Listener listener;
  // The very first start with the switch: the copy's window must be there
  // before the switch is forwarded.
  StartCopy(listener.Switch());
  const HWND window = AgentWindow();
  ASSERT_TRUE(WaitFor([&] { return listener.Has(50, reinterpret_cast<LPARAM>(window)); }, 10000));
  EXPECT_TRUE(WaitFor([&] { return listener.Has(51, 1125); }, 5000));
  CheckNow();
  ASSERT_TRUE(WaitFor([&] { return listener.Has(40, 2); }, 10000));
  const auto received = listener.Received();
  const auto at = [&](WPARAM w, LPARAM l) {
    return std::find(received.begin(), received.end(), std::make_pair(w, l)) - received.begin();
  };
  EXPECT_LT(at(50, reinterpret_cast<LPARAM>(window)), at(40, 1));
  EXPECT_LT(at(40, 1), at(40, 2));
  EXPECT_EQ(StartPlainAgent("/STOP=0"), 0);
  EXPECT_TRUE(WaitForAgentGone());
  EXPECT_TRUE(WaitFor([&] { return listener.Has(43, 0); }, 10000)) << "the end of the agent's loop";
}

TEST_F(AgentCore, SettingsCommandsReadAndWriteTheSettingsFile) {
  ServeInfo("[NewSetup]\r\nVersionNew=9\r\n");
  Install(3);
  SetOriginal("OriginalSetup", "ProbeSecondsLast", "12345");
  StartCopy();
  EXPECT_EQ(Command(4), 3);
  EXPECT_EQ(Command(5), 0) << "no INFO file yet";
  EXPECT_EQ(Command(7), 0);
  // 32: the INFO file only, at the next tick; no check, nothing written.
  Command(32);
  ASSERT_TRUE(WaitFor([&] { return Command(5) == 9; }, 15000));
  EXPECT_EQ(OriginalValue("OriginalSetup", "ProbeSecondsLast"), "12345");
  EXPECT_EQ(LogText().find("GetOkToPerformAU"), std::string::npos);

  EXPECT_EQ(Command(12, 3600), 0);
  EXPECT_EQ(OriginalValue("OriginalSetup", "ProbeSecondsInterval"), "3600");
  EXPECT_EQ(Command(8), 3600);
  EXPECT_EQ(Command(12, -1), 0);
  EXPECT_EQ(OriginalValue("OriginalSetup", "ProbeSecondsInterval"), "-1") << "sign-extended";
  EXPECT_EQ(Command(13, 7200), 0);
  EXPECT_EQ(OriginalValue("OriginalSetup", "ReAskSecondsInterval"), "7200");
  EXPECT_EQ(Command(9), 7200);
  // A clock value: 31 July 2023 21:20:00 is 3,900,000,000 seconds, above the
  // largest signed 32-bit number.
  const int32_t clock = static_cast<int32_t>(3900000000u);
  EXPECT_EQ(Command(14, clock), 0);
  EXPECT_EQ(OriginalValue("OriginalSetup", "ProbeSecondsLast"), "3900000000");
  EXPECT_EQ(OriginalValue("OriginalSetup", "__ProbeSecondsLast"), "31-JUL-2023 21:20:00");
  EXPECT_EQ(Command(10), clock) << "the low 32 bits";
  EXPECT_EQ(Command(15, clock), 0);
  EXPECT_EQ(OriginalValue("OriginalSetup", "__ReAskSecondsLast"), "31-JUL-2023 21:20:00");
  EXPECT_EQ(Command(11), clock);
  EXPECT_EQ(Command(99, 5), 0) << "an unknown command does nothing";

  // 20 with 1: ask before a check; the answer No leaves the server alone.
  Command(20, 1);
  const size_t requests = InfoRequests();
  {
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'n'); });
    Command(31);
    ASSERT_TRUE(WaitFor([&] { return answerer.Texts().size() == 1; }, 15000));
    ::Sleep(1500);
  }
  EXPECT_EQ(InfoRequests(), requests);
  // 20 with 255: the override is gone, the next check asks nothing.
  Command(20, 255);
  {
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'n'); });
    EXPECT_EQ(CheckNow(), "6 - OK");
    EXPECT_TRUE(answerer.Texts().empty());
  }
  // 30: the quit countdown.
  Command(30, 0);
  EXPECT_TRUE(WaitForAgentGone());
}

TEST_F(AgentCore, EveryCheckCodeFromTheServedInfoFile) {
  web::WriteAll(served_ / "Setup2.exe", std::string(1000, 'x'));
  Install();
  StartCopy();
  const std::string update =
      "DownloadURL_UPDATE=" + web::Url("/" + name_) + "\r\nNameOfUpdateFile=Setup2.exe\r\n";
  struct Case {
    const char* what;
    int version_original;
    int stamp;
    std::string info;  // empty: none served
    const char* expected;
  };
  const Case cases[] = {
      {"no INFO file on the server", 1, 0, "", "0 - Error downloading .INFO file"},
      {"nothing installed", 0, 0, "[NewSetup]\r\nVersionNew=2\r\n", "1 - Error reading .ORIGINAL file"},
      {"same stamp, never asked again", 1, 5, "[NewSetup]\r\nVersionNew=2\r\nStamp=5\r\n",
       "2 - Too early for retesting"},
      {"not higher", 1, 0, "[NewSetup]\r\nVersionNew=1\r\nStamp=6\r\n",
       "3 - New version is not higher then old version"},
      {"not for this version (a blank makes another item)", 1, 0,
       "[NewSetup]\r\nVersionNew=2\r\nStamp=6\r\nValidVersions=3, 1\r\n",
       "4 - \"Valid for version\" mismatch"},
      {"size differs by 100", 1, 0,
       "[NewSetup]\r\nVersionNew=2\r\nStamp=6\r\nSizeOfUpdateFile=1100\r\n" + update,
       "5 - Download file size error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetOriginal("OriginalSetup", "VersionOriginal", std::to_string(c.version_original));
    SetOriginal("OriginalSetup", "Stamp", std::to_string(c.stamp));
    fs::remove(served_ / kInfoName);
    if (!c.info.empty()) ServeInfo(c.info);
    EXPECT_EQ(CheckNow(), c.expected);
  }
  EXPECT_NE(LogText().find("  HttpSize=1000"), std::string::npos) << "the size asked of the server";
  EXPECT_TRUE(ReadAll(LocalInfo()).find("SizeOfUpdateFile=1100") != std::string::npos);

  // A 404 page is never taken as settings: the local copy holds nothing.
  fs::remove(served_ / kInfoName);
  EXPECT_EQ(CheckNow(), "0 - Error downloading .INFO file");
  EXPECT_EQ(ReadAll(LocalInfo()), "");
  EXPECT_EQ(Command(5), 0);
}

TEST_F(AgentCore, TestModeCountsOnItsDayOnly) {
  // The test source is a local folder; the update address would give 404.
  const fs::path source = root_ / "test source";
  web::WriteAll(source / kInfoName, "[NewSetup]\r\nVersionNew=1\r\nStamp=3\r\n");
  Install();
  const DateTimeParts today = NowDateTimeParts();
  const DateTimeParts yesterday = DateTimeFromSeconds(NowSeconds() - 86400);
  SetTestMode("1", DateText(today), source.string());
  StartCopy();
  EXPECT_EQ(CheckNow(), "3 - New version is not higher then old version");
  EXPECT_NE(LogText().find("TestMode=TRUE"), std::string::npos);
  EXPECT_NE(LogText().find("Download START: " + source.string() + "\\" + kInfoName), std::string::npos);

  SetTestMode("1", DateText(yesterday), source.string());
  EXPECT_EQ(CheckNow(), "0 - Error downloading .INFO file");
  EXPECT_NE(LogText().find("TestMode=FALSE"), std::string::npos);
  EXPECT_GE(InfoRequests(), 1u) << "without test mode the update address counts";
}

TEST_F(AgentCore, LocalFolderSourceNeedsNoNetwork) {
  const fs::path updates = root_ / "update folder";
  web::WriteAll(updates / kInfoName, "[NewSetup]\r\nVersionNew=1\r\nStamp=3\r\n");
  project_.update_url = updates.string();
  Install();
  StartCopy();
  EXPECT_EQ(CheckNow(), "3 - New version is not higher then old version");
  EXPECT_EQ(ReadAll(LocalInfo()), ReadAll(updates / kInfoName));
  EXPECT_EQ(InfoRequests(), 0u);
}

// The busy flag: ticks that arrive while a tick is still busy (here with the
// check prompt open for seconds) are turned away, not run inside it.
TEST_F(AgentCore, NoTickRunsInsideAnother) {
  const fs::path source = root_ / "test source";
  web::WriteAll(source / kInfoName, "[NewSetup]\r\nVersionNew=1\r\n");
  Install();
  fixture::TraceCapture trace(root_ / "trace.txt");
  StartCopy("/TRANSIENT=|1|");
  {
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) {
      ::Sleep(3500);
      fixture::PressAltKey(box, 'y');
    });
    SetTestMode("1", DateText(NowDateTimeParts()), source.string());
    Command(31);
    ASSERT_TRUE(WaitForLog("GetOkToPerformAU = ", 1, 20000));
    EXPECT_EQ(answerer.Texts().size(), 1u) << "the override of the first start reached the copy";
  }
  Command(30, 0);
  EXPECT_TRUE(WaitForAgentGone());
  const std::string traced = trace.Stop();
  // Between the check's status and its end, no other tick counted.
  const size_t status = traced.find(" ShotTimeStatus=1");
  const size_t end = traced.find(" GetOkToPerformAU=", status);
  ASSERT_NE(status, std::string::npos) << traced;
  ASSERT_NE(end, std::string::npos) << traced;
  EXPECT_EQ(traced.substr(status, end - status).find("AutoUpdateTimerCount"), std::string::npos)
      << traced.substr(status, end - status);
}

// Left running check after check (test mode, a local folder; each check
// asked for as soon as the one before has ended), the agent does not grow.
// (Wine reports no handle counts of other processes, so there the handle
// check passes with 0 and 0; on Windows it counts.)
TEST_F(AgentCore, LongRunStaysTheSameSize) {
  const fs::path source = root_ / "test source";
  web::WriteAll(source / kInfoName, "[NewSetup]\r\nVersionNew=1\r\n");
  Install(1, 60);
  SetTestMode("1", DateText(NowDateTimeParts()), source.string());
  StartCopy();
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(AgentWindow(), &process_id);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  ASSERT_NE(process, nullptr);
  const auto sample = [&] {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(process, &memory, sizeof memory);
    DWORD handles = 0;
    ::GetProcessHandleCount(process, &handles);
    return std::make_pair(memory.PagefileUsage, handles);
  };
  const auto checks = [&](size_t count) {
    for (size_t done = web::CountOf(LogText(), "GetOkToPerformAU = "); done < count;
         done = web::CountOf(LogText(), "GetOkToPerformAU = ")) {
      Command(31);
      if (!WaitForLog("GetOkToPerformAU = ", done + 1, 20000)) return false;
    }
    return true;
  };
  // The first checks load what stays loaded; measure after them.
  ASSERT_TRUE(checks(3));
  const auto first = sample();
  ASSERT_TRUE(checks(12));
  const auto last = sample();
  ::CloseHandle(process);
  std::printf("agent after 3 checks: %lu bytes, %lu handles; after 12: %lu bytes, %lu handles\n",
              static_cast<unsigned long>(first.first), static_cast<unsigned long>(first.second),
              static_cast<unsigned long>(last.first), static_cast<unsigned long>(last.second));
  EXPECT_LE(last.first, first.first + 256 * 1024)
      << "memory grew from " << first.first << " to " << last.first;
  EXPECT_LE(last.second, first.second + 2) << "handles grew from " << first.second << " to " << last.second;
  Command(30, 0);
  EXPECT_TRUE(WaitForAgentGone());
}

}  // namespace
