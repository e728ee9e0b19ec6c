// A release whose download or setup failed is tried again at a later check
// (after a pause that grows with each failure), while a release that was
// installed, declined by the user or refused for what it is counts as acted
// on: the decision table, and the checks one after another through the
// recording host.
#include <gtest/gtest.h>

#include "agent/agent_flow_fixture.h"
#include "agent/retry_rules.h"

namespace {

using namespace agent_flow;

TEST(RetryRules, WhatATryLeaves) {
  const int64_t now = 1000000;
  const RetryState none;
  struct Case {
    const char* what;
    ReleaseEnd end;
    int32_t stamp;
    RetryState before;
    int64_t interval;
    bool record_stamp;
    RetryState after;
  };
  const Case cases[] = {
      {"taken", ReleaseEnd::kTaken, 7, {7, 2, now + 5}, 3600, true, none},
      {"declined", ReleaseEnd::kDeclined, 7, none, 3600, true, none},
      {"refused", ReleaseEnd::kRefused, 7, {7, 1, now}, 3600, true, none},
      {"a first failure: twice the interval", ReleaseEnd::kFailed, 7, none, 3600, false, {7, 1, now + 7200}},
      {"a third failure", ReleaseEnd::kFailed, 7, {7, 2, now}, 3600, false, {7, 3, now + 28800}},
      {"at most a day", ReleaseEnd::kFailed, 7, {7, 9, now}, 3600, false, {7, 10, now + 86400}},
      {"a daily check waits a day", ReleaseEnd::kFailed, 7, none, 86400, false, {7, 1, now + 86400}},
      {"a new stamp starts the count again",
       ReleaseEnd::kFailed,
       8,
       {7, 5, now},
       3600,
       false,
       {8, 1, now + 7200}},
      {"one check per run: from the base", ReleaseEnd::kFailed, 7, none, 0, false, {7, 1, now + 1800}},
      {"no timed checks: from the base", ReleaseEnd::kFailed, 7, none, -1, false, {7, 1, now + 1800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AfterTry after = AfterReleaseTry(c.end, c.stamp, c.before, now, c.interval);
    EXPECT_EQ(after.record_stamp, c.record_stamp);
    EXPECT_EQ(after.retry, c.after);
  }
  EXPECT_TRUE(RetryPending({7, 1, now + 10}, 7, now));
  EXPECT_FALSE(RetryPending({7, 1, now + 10}, 7, now + 10)) << "its time has come";
  EXPECT_FALSE(RetryPending({7, 1, now + 10}, 8, now)) << "another release";
  EXPECT_FALSE(RetryPending({}, 0, now)) << "nothing failed";
}

class RetryFlow : public AgentFlow {
 public:
  const std::string setup_url = std::string(kUpdateUrl) + "/Setup2.exe";
  // One check as the timer makes it, at `now` (agent clock), in a limited
  // run (no successor).
  void CheckAt(int64_t now) {
    host_.now_seconds = now;
    host_.events.clear();
    host_.log.clear();
    Context().quit_countdown = 2;
    PerformShot(Context(), host_);
  }
  bool Logged(const std::string& start) const {
    for (const std::string& line : host_.log)
      if (line.starts_with(start)) return true;
    return false;
  }
  int SetupDownloads() const { return host_.Count("download " + setup_url); }
};

// A download cut on the first check: the stamp is not acted on, the next
// check before the retry time does nothing, the check after it installs.
TEST_F(RetryFlow, ACutDownloadIsTriedAgainAndInstalls) {
  host_.WriteIni(kOriginal, "OriginalSetup", "ProbeSecondsInterval", "600");
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  const fixture::ServedFile setup = host_.served[setup_url];
  host_.served[setup_url] =
      fixture::ServedFile::Failing("the connection closed after 10 of 20 bytes", setup.content);
  const int64_t start = host_.now_seconds;
  CheckAt(start);
  EXPECT_EQ(Context().settings.Stamp(), 0) << "not acted on";
  EXPECT_EQ(Context().settings.Retry(), (RetryState{5, 1, start + 1200}));
  EXPECT_TRUE(Logged(
      "Release 5 not taken (the connection closed after 10 of 20 bytes): try 1 failed, will retry at "))
      << ::testing::PrintToString(host_.log);
  EXPECT_EQ(VersionOriginal(), 1);

  host_.served[setup_url] = setup;
  CheckAt(start + 600);
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 2 - Too early for retesting"));
  EXPECT_EQ(SetupDownloads(), 0);

  CheckAt(start + 1200);
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 6 - OK"));
  EXPECT_EQ(SetupDownloads(), 1);
  EXPECT_EQ(VersionOriginal(), 2);
  EXPECT_EQ(Context().settings.Stamp(), 5);
  EXPECT_EQ(Context().settings.Retry(), RetryState{}) << "cleared once taken";
}

// A release refused for what it is (here another product's setup) is acted
// on: the next check does not fetch it again.
TEST_F(RetryFlow, ARefusedReleaseIsNotFetchedAgain) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\n", "another product");
  const int64_t start = host_.now_seconds;
  CheckAt(start);
  EXPECT_TRUE(Logged("Release 5 refused: Vkz Hyyjgw Yzzyl!")) << ::testing::PrintToString(host_.log);
  EXPECT_EQ(Context().settings.Stamp(), 5);
  CheckAt(start + 86400);
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 2 - Too early for retesting"));
  EXPECT_EQ(SetupDownloads(), 0);
}

// A server's error page in place of the update (served with 200) is a
// failed download, not a refusal: the server may have the file later.
TEST_F(RetryFlow, AServerPageInPlaceOfTheUpdateIsTriedAgain) {
  // Announced with its own length, so that the size check passes.
  const std::string page = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>";
  host_.served[setup_url] = {page};
  host_.served[std::string(kUpdateUrl) + "/App.info"] = {InfoText(page, "ShutDownMethod=Using WM_CLOSE\r\n")};
  CheckAt(host_.now_seconds);
  EXPECT_EQ(Context().settings.Stamp(), 0) << "not acted on";
  EXPECT_EQ(Context().settings.Retry().failures, 1);
  EXPECT_EQ(host_.Count("error 0: <B>404 File Not Found...</B>"), 1) << "the user is told, as before";
}

// A declined prompt is acted on, and asked again only after the re-ask
// interval.
TEST_F(RetryFlow, ADeclinedReleaseIsAskedAgainAfterTheReAskInterval) {
  host_.WriteIni(kOriginal, "OriginalSetup", "ReAskSecondsInterval", "3600");
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n");
  host_.answers = {false};
  const int64_t start = host_.now_seconds;
  CheckAt(start);
  EXPECT_TRUE(Logged("Release 5 declined by the user")) << ::testing::PrintToString(host_.log);
  EXPECT_EQ(Context().settings.Stamp(), 5);
  CheckAt(start + 1800);
  EXPECT_EQ(host_.Count("confirm"), 0) << "not asked again yet";
  host_.answers = {true};
  CheckAt(start + 3601);
  EXPECT_EQ(host_.Count("confirm"), 1);
  EXPECT_EQ(VersionOriginal(), 2);
}

// The user's own check takes a release whose retry time has not come.
TEST_F(RetryFlow, AnInteractiveCheckDoesNotWaitForTheRetryTime) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  const fixture::ServedFile setup = host_.served[setup_url];
  host_.served[setup_url] = fixture::ServedFile::Failing("no network", setup.content);
  const int64_t start = host_.now_seconds;
  CheckAt(start);
  host_.served[setup_url] = setup;
  Context().cycle_mode = CycleMode::kInteractive;
  CheckAt(start + 1);
  EXPECT_EQ(VersionOriginal(), 2);
}

// A setup that did not complete is tried again too, and each failure of the
// same release doubles the pause.
TEST_F(RetryFlow, ASetupThatDidNotCompleteIsTriedAgainLater) {
  host_.WriteIni(kOriginal, "OriginalSetup", "ProbeSecondsInterval", "600");
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  host_.setup_completes = false;
  const int64_t start = host_.now_seconds;
  CheckAt(start);
  EXPECT_EQ(Context().settings.Retry(), (RetryState{5, 1, start + 1200}));
  CheckAt(start + 1200);
  EXPECT_EQ(host_.Count("setup "), 1) << "tried again";
  EXPECT_EQ(Context().settings.Retry(), (RetryState{5, 2, start + 1200 + 2400}));
  EXPECT_EQ(Context().settings.Stamp(), 0);
}

}  // namespace
