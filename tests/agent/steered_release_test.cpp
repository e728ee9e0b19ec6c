// Releases a publisher steers, end to end under Wine: a real agent, its
// ".original" file and nginx. An agent outside a 0 % rollout does not
// download on a timed check and takes the release on a check its user asks
// for; a beta installation takes the beta release and a stable one does
// not; the release's notes show in the download confirmation with the
// button to the full notes (the box's picture is kept in the build tree).
#include <ctime>

#include "marked_address.h"
#include "update_fixture.h"
#include "window_picture.h"

namespace {

using namespace agent_test;

class SteeredReleases : public AgentUpdate {
 protected:
  // One check as a limited run ("/TEST=1" a timed one, "/TEST=2" one the
  // user asked for); the boxes it shows are answered by `answer`.
  std::vector<std::string> CheckOnce(const std::string& test, const fixture::BoxAnswerer::Answer& answer) {
    fixture::BoxAnswerer answerer(answer);
    fs::remove(Log());
    EXPECT_EQ(StartPlainAgent(test), 0);
    EXPECT_TRUE(WaitForLog("GetOkToPerformAU = ", 1, 60000)) << LogText();
    EXPECT_TRUE(WaitForAgentGone(90000)) << LogText();
    return answerer.Texts();
  }
  // Requests of a file of the test's folder in nginx's log, which keeps
  // those of earlier runs (and a transfer may take more than one).
  size_t Requests(const std::string& name) const {
    return web::CountOf(web::AccessLog(), "GET /" + name_ + "/" + name + " ");
  }
};

TEST_F(SteeredReleases, OutsideAZeroPercentRolloutATimedCheckWaitsAndTheUsersCheckTakesIt) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRolloutStart=" + std::to_string(std::time(nullptr)) +
          "\r\nRolloutPercent=0\r\n");
  const size_t setups = Requests(kUpdateName);
  CheckOnce("/TEST=1", [](HWND box, const std::string&) { PressYesOrOk(box); });
  EXPECT_NE(LogText().find("GetOkToPerformAU = 7 - Not yet in the rollout"), std::string::npos) << LogText();
  EXPECT_EQ(Requests(kUpdateName), setups) << "nothing downloaded, not even sized";
  EXPECT_EQ(VersionOriginal(), 1);
  const std::string number = OriginalValue("OriginalSetup", "RolloutNumber");
  EXPECT_FALSE(number.empty()) << "the installation drew its number";
  EXPECT_EQ(OriginalValue("OriginalSetup", "Stamp"), "") << "the release is not acted on";

  // The user asks: the check prompt, then the finish notice.
  const std::vector<std::string> boxes =
      CheckOnce("/TEST=2", [](HWND box, const std::string&) { PressYesOrOk(box); });
  EXPECT_TRUE(WaitForLog("PerformAutoUpdate() - END", 1, 60000)) << LogText();
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_EQ(VersionOriginal(), 2);
  EXPECT_GT(Requests(kUpdateName), setups);
  EXPECT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(OriginalValue("OriginalSetup", "RolloutNumber"), number) << "drawn once";
}

TEST_F(SteeredReleases, ABetaInstallationTakesTheBetaReleaseAndAStableOneDoesNot) {
  // Version 2 on the beta channel; the stable channel still has version 1.
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  fs::rename(served_ / kInfoName, served_ / "App.beta.info");
  ServeInfo("[NewSetup]\r\nVersionNew=1\r\nStamp=1\r\nDownloadURL_UPDATE=" + web::Url("/" + name_) +
            "\r\nNameOfUpdateFile=Setup1.exe\r\n");
  const size_t beta_requests = Requests("App.beta.info");
  CheckOnce("/TEST=1", [](HWND box, const std::string&) { PressYesOrOk(box); });
  EXPECT_NE(LogText().find("GetOkToPerformAU = 3 - New version is not higher then old version"),
            std::string::npos)
      << LogText();
  EXPECT_EQ(Requests("App.beta.info"), beta_requests) << "a stable installation reads the stable file only";
  EXPECT_EQ(VersionOriginal(), 1);

  // The application switches the installation to beta.
  SetOriginal("OriginalSetup", "Channel", "beta");
  UpdateOnce();
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_EQ(VersionOriginal(), 2);
  EXPECT_GT(Requests("App.beta.info"), beta_requests);
}

TEST_F(SteeredReleases, TheNotesShowInTheConfirmationBoxWithTheButtonToTheFullNotes) {
  fixture::MarkedAddress full_notes("dunvex_release_notes");
  SetOriginal("AutoUpdate", "s11", "A new version of PROG_NAME is ready. Download it now?");
  Publish(
      "ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n"
      "ReleaseNotes=<B>What's new in version 2</B><P>- Starts twice as fast<P>- Prints in colour\r\n"
      "ReleaseNotesURL=" +
      full_notes.batch + "\r\n");
  const fs::path picture = fs::path(fixture::BuildDir()) / "screens" / "notes-confirmation.bmp";
  fs::remove(picture);
  bool picture_kept = false;
  bool link_found = false;
  bool open_after_link = false;
  const std::vector<std::string> boxes = CheckOnce("/TEST=1", [&](HWND box, const std::string& text) {
    if (text.find("What's new") == std::string::npos) return PressYesOrOk(box);
    ::Sleep(300);
    picture_kept = fixture::SaveWindowPicture(box, picture);
    HWND link = ::FindWindowExA(box, nullptr, "Button", "Release notes");
    link_found = link != nullptr;
    if (link_found) ::SendMessageTimeoutA(link, BM_CLICK, 0, 0, SMTO_BLOCK, 5000, nullptr);
    ::Sleep(500);
    open_after_link = ::IsWindow(box) != FALSE;
    PressYesOrOk(box);
  });
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(
      boxes[0],
      "CONFIRM\r\n\r\nA new version of Test App is ready. Download it now?\r\n\r\nWhat's new in version 2\r\n"
      "- Starts twice as fast\r\n- Prints in colour\r\n");
  EXPECT_TRUE(link_found);
  EXPECT_TRUE(full_notes.Opened()) << "the button opened the page of the full notes";
  EXPECT_TRUE(open_after_link) << "and the box stayed for its answer";
  EXPECT_TRUE(WaitForLog("PerformAutoUpdate() - END", 1, 60000)) << LogText();
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_TRUE(picture_kept && fs::exists(picture)) << picture;
}

}  // namespace
