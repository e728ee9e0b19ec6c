// Releases a publisher steers, through the agent's check and the recording
// host: a rollout that has not reached the installation yet (its number
// drawn once and kept), the user's own check that takes it, a halted
// release; the channel's INFO file, its fallback to stable and a stable
// release newer than the channel's; the release's notes in the prompts and
// the finish notice with the button to the full notes.
#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent/agent_flow_fixture.h"
#include "agent/channel_rules.h"
#include "agent/release_notes.h"
#include "agent/rollout_rules.h"

namespace {

using namespace agent_flow;

class SteeredFlow : public AgentFlow {
 public:
  const std::string setup_url = std::string(kUpdateUrl) + "/Setup2.exe";
  // One check as the timer (or the user) makes it, in a limited run.
  void Check(bool interactive = false) {
    // Clearing the events and the log first makes Logged and Count see only this check.
    host_.events.clear();
    host_.log.clear();
    Context().quit_countdown = 2;
    // The interactive mode is what the rollout rules treat as the user's own check, which needs no
    // number.
    Context().cycle_mode = interactive ? CycleMode::kInteractive : CycleMode::kNormal;
    PerformShot(Context(), host_);
  }
  // Success is judged by the log line the agent writes at the end of the update.
  bool Updated() const { return host_.Logged("PerformAutoUpdate() - END    Result=TRUE"); }
  // Reads what the agent keeps in the OriginalSetup section of the kOriginal file, with an empty
  // string when the key is absent.
  std::string Original(const char* key) const { return host_.ReadIni(kOriginal, "OriginalSetup", key, ""); }
  // The rollout keys of a release published now.
  std::string RolloutKeys(int days, int percent) const {
    // The start is the host's clock, so the release counts as published at the moment of the next
    // check unless the test moves the clock.
    return "RolloutStart=" + std::to_string(host_.unix_time) + "\r\nRolloutDays=" + std::to_string(days) +
           "\r\nRolloutPercent=" + std::to_string(percent) + "\r\n";
  }
  // A setup of `version` named `name`, with its INFO file `info_name`.
  void Serve(const std::string& info_name, const std::string& name, int version, int stamp,
             const std::string& keys = "") {
    // The INFO file states the size of these same bytes, so the served setup matches what it
    // advertises.
    const std::string setup = AgentPackage(kToken);
    host_.served[std::string(kUpdateUrl) + "/" + name] = {setup};
    // Extra keys are appended last, so they stay in the NewSetup section.
    host_.served[std::string(kUpdateUrl) + "/" + info_name] = {
        "[NewSetup]\r\nVersionNew=" + std::to_string(version) + "\r\nStamp=" + std::to_string(stamp) +
        "\r\nDownloadURL_UPDATE=" + kUpdateUrl + "\r\nNameOfUpdateFile=" + name +
        "\r\nSizeOfUpdateFile=" + std::to_string(setup.size()) + "\r\n" + keys};
  }
  int SetupRequests(const std::string& name) const {
    return host_.Count("download " + std::string(kUpdateUrl) + "/" + name);
  }
};

TEST_F(SteeredFlow, OutsideARolloutATimedCheckWaitsAndTheUsersCheckTakesIt) {
  // Percent 0 with no days gives a reach of 0, so no drawn number lies below it on a timed check.
  Publish("ShutDownMethod=Using WM_CLOSE\r\n" + RolloutKeys(0, 0));
  // This is the value the host hands out when the agent draws its number.
  host_.random_numbers = {123456};
  Check();
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 7 - Not yet in the rollout"))
      << ::testing::PrintToString(host_.log);
  EXPECT_EQ(SetupRequests("Setup2.exe"), 0);
  EXPECT_EQ(Original("RolloutNumber"), "123456") << "drawn once, kept where the agent keeps its settings";
  // A rollout that has not reached the installation is no try, so neither the stamp nor a retry
  // count is written.
  EXPECT_EQ(Original("Stamp"), "") << "not acted on: a later check decides again";
  EXPECT_EQ(Original("RetryCount"), "");

  // A different number is queued so that any second draw would show up in the kept value.
  host_.random_numbers = {999};
  Check();
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 7 - Not yet in the rollout"));
  EXPECT_EQ(host_.Count("random "), 0) << "the number is not drawn again";
  EXPECT_EQ(Original("RolloutNumber"), "123456");

  // The same release, now checked by the user, is taken without consulting the number.
  Check(true);
  EXPECT_TRUE(Updated()) << ::testing::PrintToString(host_.log);
  EXPECT_EQ(VersionOriginal(), 2);
}

TEST_F(SteeredFlow, ARolloutOverDaysReachesTheInstallationWhenTheShareHasPassedItsPlace) {
  // An installation at 60 % of all: not on day 4 of 7 (57 %), on day 5 (71 %).
  Publish("ShutDownMethod=Using WM_CLOSE\r\n" + RolloutKeys(7, 100));
  // The installation's number is 0.6 of kWholeShare. The reach is share times elapsed over 7 days:
  // 4/7 ≈ 0.571 falls below it, and 5/7 ≈ 0.714 passes it.
  host_.WriteIni(kOriginal, "OriginalSetup", "RolloutNumber", std::to_string(kWholeShare * 6 / 10));
  const int64_t published = host_.unix_time;
  host_.unix_time = published + 4 * kSecondsPerDay;
  Check();
  EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 7 - Not yet in the rollout"))
      << ::testing::PrintToString(host_.log);
  host_.unix_time = published + 5 * kSecondsPerDay;
  Check();
  EXPECT_TRUE(Updated()) << ::testing::PrintToString(host_.log);
}

TEST_F(SteeredFlow, AHaltedReleaseIsTakenByNoneAndWithoutRolloutsNothingIsDrawn) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\nHalted=" + std::to_string(host_.unix_time) + "\r\n");
  // Both kinds of check run against the same halted release to show that the halt overrides even
  // the user's own check.
  for (const bool interactive : {false, true}) {
    Check(interactive);
    EXPECT_TRUE(host_.Logged("GetOkToPerformAU = 8 - Release halted"));
    EXPECT_EQ(SetupRequests("Setup2.exe"), 0);
  }
  // Only one of the two passes shows this notice, so the timed check tells the user nothing.
  EXPECT_EQ(host_.Count("attention 1: No update."), 1) << "the user's own check hears there is none";

  Reset();
  // With no rollout keys, RolloutNeedsNumber is false, so no number is drawn or written.
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  Check();
  EXPECT_TRUE(Updated());
  EXPECT_EQ(Original("RolloutNumber"), "") << "a release without rollout fields leaves no trace";
}

TEST_F(SteeredFlow, AnInstallationFollowsItsChannelAndFallsBackToStable) {
  struct Case {
    const char* what;
    std::string package_option;  // of the agent's package
    std::string original_channel;
    bool beta_file;
    int beta_version;
    int stable_version;
    std::string taken;  // the update file run; empty: none
  };
  // Each stable release has stamp 10 and each beta release stamp 20, so the file taken can be told
  // apart by its setup name and version.
  const Case cases[] = {
      {"a beta build takes the beta release", "|Channel=beta|", "", true, 3, 2, "SetupBeta.exe"},
      {"a stable build does not", "", "", true, 3, 2, "Setup2.exe"},
      {"no beta file: the stable release", "|Channel=beta|", "", false, 0, 2, "Setup2.exe"},
      {"a newer stable release is taken too", "|Channel=beta|", "", true, 3, 4, "Setup2.exe"},
      {"the application switched to beta", "", "beta", true, 3, 2, "SetupBeta.exe"},
      {"the application switched back to stable", "|Channel=beta|", "stable", true, 3, 2, "Setup2.exe"},
      {"a channel name that is no file name counts as none", "", "../beta", true, 3, 2, "Setup2.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The package option sets the channel the agent's package carries. A nonempty original_channel
    // is written afterwards, as a choice the installation made.
    Reset(c.package_option);
    if (!c.original_channel.empty())
      host_.WriteIni(kOriginal, "OriginalSetup", "Channel", c.original_channel);
    Serve("App.info", "Setup2.exe", c.stable_version, 10);
    if (c.beta_file) Serve("App.beta.info", "SetupBeta.exe", c.beta_version, 20);
    Check();
    // The expectation reuses FollowedChannel to predict whether the beta INFO file is requested at
    // all. "../beta" is no valid name, so the package decides, and here it has none.
    const bool beta = FollowedChannel(c.original_channel, c.package_option.empty() ? "" : "beta") == "beta";
    EXPECT_EQ(host_.Count("download " + std::string(kUpdateUrl) + "/App.beta.info"), beta ? 1 : 0);
    // Exactly one setup runs in every case, whichever release is picked.
    EXPECT_EQ(host_.Count("setup "), 1);
    EXPECT_EQ(host_.Count("setup C:\\App\\" + c.taken + " "), 1) << ::testing::PrintToString(host_.events);
    // In the newer-stable case the beta INFO file is still fetched, but stable version 4 is
    // installed.
    EXPECT_EQ(VersionOriginal(), c.taken == "SetupBeta.exe" ? c.beta_version : c.stable_version);
  }
}

TEST_F(SteeredFlow, TheNotesShowInTheConfirmationsAndTheFinishNoticeWithTheirPage) {
  Publish(
      "ShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\nRequestConfirmationBeforeDownload=1\r\n"
      "RequestConfirmationBeforeInstall=1\r\nInformFinish=1\r\n"
      "ReleaseNotes=<B>New</B>: faster start<P>Fixed: printing\r\n"
      "ReleaseNotesURL=https://example.com/notes\r\n");
  // With the program shown as running and RestartProcess set, the finish box becomes a
  // confirmation that ends with the restart question.
  host_.running[kProgram] = {};
  Check();
  EXPECT_TRUE(Updated());
  // The notes follow two breaks after the prompt. The link comes last, even after the restart
  // question.
  const std::string notes = "<P><P><B>New</B>: faster start<P>Fixed: printing";
  const std::string link = " [Release notes: https://example.com/notes]";
  std::vector<std::string> boxes;
  for (const std::string& event : host_.events)
    if (event.starts_with("confirm")) boxes.push_back(event);
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "confirm 0: Download Test App?" + notes + link,
                       "confirm 0: Install Test App?" + notes + link,
                       "confirm 1: Test App is up to date." + notes + "<P>Start it again?" + link,
                   }));

  // Long notes are cut; the button's caption is the installation's own.
  Reset();
  std::string long_notes;
  // Thirty lines are more than a box shows, so the cut is expected after the twelfth line.
  for (int i = 1; i <= 30; ++i) long_notes += "Fix " + std::to_string(i) + "<P>";
  Publish("RequestConfirmationBeforeDownload=1\r\nReleaseNotes=" + long_notes +
          "\r\nReleaseNotesURL=https://example.com/notes\r\n");
  host_.WriteIni(kOriginal, "AutoUpdate", "s36", "All changes");
  // Declining the download ends the check, so only one confirmation appears.
  host_.answers = {false};
  Check();
  const std::vector<std::string> asked = host_.EventsStartingWith("confirm");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Fix 12..."), std::string::npos) << asked[0];
  EXPECT_EQ(asked[0].find("Fix 13"), std::string::npos);
  EXPECT_TRUE(asked[0].ends_with(" [All changes: https://example.com/notes]"));

  // Notes without a page: no button; a release without notes: the texts as before.
  Reset();
  // Without a notes URL no link is appended, and the prompt keeps its usual text ahead of the
  // notes.
  Publish("RequestConfirmationBeforeDownload=1\r\nReleaseNotes=Faster.\r\n");
  host_.answers = {false};
  Check();
  EXPECT_EQ(host_.EventsStartingWith("confirm"),
            std::vector<std::string>{"confirm 0: Download Test App?<P>It installs at once.<P><P>Faster."});
}

TEST_F(SteeredFlow, TheUsersOwnCheckShowsTheNotesInTheFinishNotice) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\nReleaseNotes=Faster.\r\n");
  // The user's own check asks nothing, so the notes appear only in the attention notice at the
  // end.
  Check(true);
  EXPECT_TRUE(Updated());
  EXPECT_EQ(host_.Count("confirm"), 0) << "no prompts in the user's own check";
  EXPECT_EQ(host_.EventsStartingWith("attention"),
            std::vector<std::string>{"attention 1: Test App is up to date.<P><P>Faster."});
}

}  // namespace
