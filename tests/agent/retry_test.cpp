// Tries of a release end to end under Wine: a real agent, its ".original"
// file and nginx. A failed download is tried again once its retry time has
// come and installs; a release refused for its token is not fetched again;
// a declined prompt is asked again only after the re-ask interval. Time is
// moved on by writing the agent's own records back, as a later day would
// find them.
#include "update_fixture.h"

namespace {

using namespace agent_test;

class ReleaseTries : public AgentUpdate {
 protected:
  // One check as a limited run; the boxes it shows are answered with `key`.
  std::vector<std::string> CheckOnce(char key = 'o') {
    fixture::BoxAnswerer answerer([key](HWND box, const std::string&) { fixture::PressAltKey(box, key); });
    fs::remove(Log());
    EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
    EXPECT_TRUE(WaitForLog("GetOkToPerformAU = ", 1, 60000)) << LogText();
    EXPECT_TRUE(WaitForAgentGone(60000));
    return answerer.Texts();
  }
  size_t SetupRequests() const { return web::CountOf(web::AccessLog(), "GET /" + name_ + "/" + kUpdateName); }
  // Moves a clock value of the ".original" file back by `seconds`.
  void Earlier(const char* key, int64_t seconds) {
    SetOriginal("OriginalSetup", key,
                std::to_string(std::stoll(OriginalValue("OriginalSetup", key)) - seconds));
  }
};

TEST_F(ReleaseTries, AFailedDownloadIsTriedAgainWhenItsTimeHasComeAndInstalls) {
  // The server fails the download (500); a size of 0 lets the size check
  // pass, as for a file the agent cannot size.
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  const std::string size = ReadIniString((served_ / kInfoName).string(), "NewSetup", "SizeOfUpdateFile", "");
  WriteIniString((served_ / kInfoName).string(), "NewSetup", "SizeOfUpdateFile", "0");
  WriteIniString((served_ / kInfoName).string(), "NewSetup", "DownloadURL_UPDATE",
                 web::Url("/broken/" + name_));
  CheckOnce();
  EXPECT_NE(LogText().find("Release 2 not taken ("), std::string::npos) << LogText();
  EXPECT_EQ(OriginalValue("OriginalSetup", "RetryCount"), "1");
  EXPECT_EQ(OriginalValue("OriginalSetup", "Stamp"), "") << "not acted on";
  EXPECT_EQ(VersionOriginal(), 1);

  // The server has the file now; before the retry time nothing is fetched.
  WriteIniString((served_ / kInfoName).string(), "NewSetup", "DownloadURL_UPDATE", web::Url("/" + name_));
  WriteIniString((served_ / kInfoName).string(), "NewSetup", "SizeOfUpdateFile", size);
  const size_t before = SetupRequests();
  CheckOnce();
  EXPECT_NE(LogText().find("GetOkToPerformAU = 2 - Too early for retesting"), std::string::npos) << LogText();
  EXPECT_EQ(SetupRequests(), before);

  Earlier("RetrySecondsNext", 86400);
  auto app = StartApp();
  CheckOnce();
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_EQ(VersionOriginal(), 2);
  EXPECT_EQ(OriginalValue("OriginalSetup", "RetryCount"), "0");
}

TEST_F(ReleaseTries, AReleaseRefusedForItsTokenIsNotFetchedAgain) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\n", "another product");
  CheckOnce();
  EXPECT_NE(LogText().find("Release 2 refused: Vkz Hyyjgw Yzzyl!"), std::string::npos) << LogText();
  const size_t fetched = SetupRequests();
  EXPECT_GE(fetched, 1u);
  CheckOnce();
  EXPECT_NE(LogText().find("GetOkToPerformAU = 2 - Too early for retesting"), std::string::npos) << LogText();
  EXPECT_EQ(SetupRequests(), fetched);
  EXPECT_EQ(VersionOriginal(), 1);
}

TEST_F(ReleaseTries, ADeclinedPromptIsAskedAgainOnlyAfterTheReAskInterval) {
  SetOriginal("OriginalSetup", "ReAskSecondsInterval", "3600");
  SetOriginal("AutoUpdate", "s11", "Download PROG_NAME?");
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n");
  EXPECT_EQ(CheckOnce('n').size(), 1u);
  EXPECT_NE(LogText().find("Release 2 declined by the user"), std::string::npos) << LogText();
  EXPECT_TRUE(CheckOnce('n').empty()) << "not asked again within the interval";
  Earlier("ReAskSecondsLast", 3601);
  const std::vector<std::string> asked = CheckOnce('n');
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Download Test App?"), std::string::npos) << asked[0];
}

}  // namespace
