// Publications: the [publish] checks with their messages, and the written
// files read back with the agent's own readers (its INFORM record, its token
// comparison, its INI value rules and its check code).
#include "publication.h"

#include <gtest/gtest.h>

#include <sstream>

#include "agent/check_rules.h"
#include "agent/inform_file.h"
#include "ini_text.h"
#include "pack_test_folder.h"
#include "package/file_info.h"
#include "package_writer.h"
#include "publication_info.h"
#include "scramble_encode.h"
#include "util/scrambled.h"

namespace fs = std::filesystem;

namespace {

constexpr char kAgent[] =
    "[package]\nengine = Engine.exe\n"
    "[agent]\nUpdateURL = http://example.test/updates/\nInfoFileName = App.info\n"
    "AgentExeName = AppAgent.exe\nProductToken = the product\n";

pack::Result<pack::Project> Parse(const std::string& publish) {
  return pack::ParseProject(std::string(kAgent) + "[publish]\n" + publish);
}

// The message of a failure, "" for none.
template <typename T>
std::string Message(const pack::Result<T>& result) {
  return result ? "" : result.error().message;
}

TEST(PublishSection, BadSectionsAreRefusedWithTheirLine) {
  struct Case {
    const char* publish;
    const char* message;
  } cases[] = {
      // Lines: [publish] is line 8, its first key line 9.
      {"version = 0\n", "line 9: bad value for version: 0 (valid: a whole number from 1 to 2147483647)"},
      {"version = 2147483648\n", "line 9: bad value for version: 2147483648"},
      {"restart = maybe\n", "line 9: bad value for restart: maybe (valid: yes or no)"},
      {"verison = 2\n", "line 9: unknown key verison in [publish] (did you mean version? valid: version"},
      {"program_name = A\n", "publish needs a [publish] section with the new version"},
      {"version = 3\nvalid_versions = 1, 2\n",
       "line 10: bad item \" 2\" in valid_versions: the agent matches whole decimal version numbers"},
      {"version = 3\nvalid_versions = 1,,2\n", "line 10: bad item \"\" in valid_versions"},
      {"version = 3\nvalid_versions = 0\n", "line 10: bad item \"0\" in valid_versions"},
      {"version = 3\nvalid_versions = 1,3\n",
       "line 10: valid_versions names version 3, which is not below version 3: an agent updates only to a "
       "higher version"},
      {"version = 2\nshutdown = Using WM_Close\nrunning_process = <InstallDir>App.exe\n",
       "line 10: the agent knows no shut-down method \"Using WM_Close\" (valid: message_box (\"Issue a "
       "Message "
       "Box\"), close (\"Using WM_CLOSE\")"},
      {"version = 2\nshutdown = clse\nrunning_process = <InstallDir>App.exe\n",
       "(did you mean close? valid:"},
      {"version = 2\nshutdown = close\nrunning_process = <InstalDir>App.exe\n",
       "line 11: the agent does not expand <InstalDir> in running_process"},
      {"version = 2\nrunning_process = <Date=Q>App.exe\n",
       "line 10: the agent does not expand <Date=Q> in running_process"},
      {"version = 2\nshutdown = close\n",
       "line 10: shutdown and restart need running_process, the program's path"},
      {"version = 2\nrestart = yes\n", "line 10: shutdown and restart need running_process"},
      {"version = 2\nconfirm_install_forced = yes\n",
       "line 10: confirm_install_forced tells the user only when confirm_install = yes"},
      {"version = 2\nupdate_file_name = ..\\Setup.exe\n",
       "line 10: the agent takes only a plain file name (no folder, no device name): ..\\Setup.exe"},
      {"version = 2\ninform_width = 5\n",
       "line 10: bad value for inform_width: 5 (valid: a whole number from 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.publish);
    const auto project = Parse(c.publish);
    const std::string error = project ? Message(pack::CheckPublishSection(*project)) : Message(project);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(PublishSection, AcceptsTheAgentsOwnTextsAndTheShortNames) {
  for (const char* method : {"close", "Using WM_CLOSE", "QUIT", "Using Terminate Process", "message_box",
                             "none", "Don't Shut Down"}) {
    const auto project =
        Parse(std::string("version = 7\nvalid_versions = 1,2,6\nshutdown = ") + method +
              "\nrunning_process = <InstallDir>bin\\App.exe\nrestart = yes\nconfirm_download = yes\n");
    ASSERT_TRUE(project) << Message(project);
    const auto checked = pack::CheckPublishSection(*project);
    EXPECT_TRUE(checked) << method << ": " << Message(checked);
  }
  EXPECT_EQ(pack::ShutDownMethodText("Close"), "Using WM_CLOSE");
  EXPECT_EQ(pack::ShutDownMethodText("using wm_close"), std::nullopt)
      << "the agent compares its texts exactly";
  EXPECT_EQ(pack::UnknownPlaceholder("<ProgramFilesDir>App\\<UserName>.exe"), "");
  EXPECT_EQ(pack::UnknownPlaceholder("<Application Folder>App.exe"), "");
}

class Publication : public fixture::PackTestFolder {
 protected:
  void SetUp() override {
    PackTestFolder::SetUp();
    WriteFile("files/Engine.exe", "engine");
    WriteFile("files/App.exe", std::string(5000, 'a'));
  }
  pack::Project ProjectWith(const std::string& publish) {
    auto project = Parse(publish);
    EXPECT_TRUE(project) << Message(project);
    return project ? *project : pack::Project{};
  }
  // A setup built with the project's lists (or another token).
  std::string Setup(const pack::Project& project, const std::string& name, const std::string& token = "") {
    pack::BuildRequest request;
    request.stub_path = (root_ / "stub.exe").string();
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / name).string();
    request.project = project;
    if (!token.empty()) request.project.product_token = token;
    const auto built = pack::BuildPackage(request);
    EXPECT_TRUE(built) << Message(built);
    return request.output_path;
  }
  pack::Result<pack::PublishResult> Publish(pack::PublishRequest& request) {
    request.output_folder = (root_ / "out").string();
    return pack::Publish(request);
  }
  // The project's setup, published with the given stamp.
  void PublishSetup(const pack::Project& project, const std::string& name, int32_t stamp) {
    pack::PublishRequest request;
    request.project = project;
    request.setup_path = Setup(project, name);
    request.stamp = stamp;
    const auto result = Publish(request);
    ASSERT_TRUE(result) << Message(result);
    ASSERT_EQ(result->written.size(), 2u);
    EXPECT_EQ(result->written.back().filename(), "App.info") << "the INFO file comes last";
  }
  pack::IniText Info() const { return pack::IniText(ReadFile("out/App.info")); }
  // dunvex-pack info on the written INFO file with an installation's
  // .original file.
  std::pair<int, std::string> Decision(const std::string& original) {
    WriteFile("App.original", original);
    pack::PublicationInfoRequest request;
    request.path = (root_ / "out" / "App.info").string();
    request.original_path = (root_ / "App.original").string();
    request.agent_path = (root_ / "agent.exe").string();
    request.now = 45000LL * 86400;
    std::ostringstream out;
    const int code = pack::ToInt(pack::PrintPublicationInfo(request, out));
    return {code, out.str()};
  }
};

TEST_F(Publication, UpdateModeWritesWhatTheAgentReads) {
  const pack::Project project = ProjectWith(
      "version = 2\nvalid_versions = 1\nshutdown = close\nrunning_process = <InstallDir>App.exe\n"
      "restart = yes\nprogram_name = Example App\ninform_finish = yes\nconfirm_install = yes\n");
  PublishSetup(project, "Setup2.exe", 77);
  EXPECT_EQ(ReadFile("out/Setup2.exe"), ReadFile("Setup2.exe"));

  const pack::IniText info = Info();
  EXPECT_EQ(info.ReadInt64("NewSetup", "SizeOfUpdateFile", 0),
            static_cast<int64_t>(fs::file_size(root_ / "out" / "Setup2.exe")));
  const std::pair<const char*, const char*> expected[] = {
      {"VersionNew", "2"},
      {"Stamp", "77"},
      {"ValidVersions", "1"},
      {"DownloadURL_UPDATE", "http://example.test/updates"},
      {"NameOfUpdateFile", "Setup2.exe"},
      {"ShutDownMethod", "Using WM_CLOSE"},
      {"RunningProcess", "<InstallDir>App.exe"},
      {"RestartProcess", "1"},
      {"InformFinish", "1"},
      {"RequestConfirmationBeforeInstall", "1"},
      {"RequestConfirmationBeforeDownload", "0"},
      {"ProgramName", "Example App"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(info.Read("NewSetup", key, "(missing)"), value) << key;
  EXPECT_EQ(info.Read("General", "AutoInform", ""), "0");
  EXPECT_FALSE(info.HasSection("AutoInform"));
  // The setup's token is the one the agents compare with.
  std::mt19937 random(3);
  EXPECT_TRUE(TokensMatch(TGFileInfo((root_ / "out" / "Setup2.exe").string()).ProductToken(false),
                          EncodeHeaderFieldRandom("the product", random)));
}

TEST_F(Publication, InformModeWritesTheTokenAsTheAgentAcceptsIt) {
  const pack::Project project = ProjectWith("version = 5\ninform_width = 500\n");
  const std::string notice = "{\\rtf1 Version 5 | with a bar}";
  WriteFile("notice.rtf", notice);
  pack::PublishRequest request;
  request.project = project;
  request.notice_path = (root_ / "notice.rtf").string();
  request.inform_url = "http://example.test/download";
  const auto result = Publish(request);
  ASSERT_TRUE(result) << Message(result);
  const std::string inform = ReadFile("out/App.inform");
  EXPECT_TRUE(inform.starts_with("Scrambled=01"));
  EXPECT_EQ(inform.find("rtf1"), std::string::npos) << "the notice is stored scrambled";
  const InformFile parsed = ParseInformFile(inform);
  EXPECT_EQ(parsed.body, notice);
  const std::string own = TGFileInfo(Setup(project, "agent.exe")).ProductToken(false);
  EXPECT_TRUE(TokensMatch(parsed.token_field, own));
  EXPECT_FALSE(
      TokensMatch(parsed.token_field, TGFileInfo(Setup(project, "other.exe", "other")).ProductToken(false)));

  const pack::IniText info = Info();
  EXPECT_EQ(info.Read("General", "AutoInform", ""), "1");
  EXPECT_EQ(info.Read("AutoInform", "NameOfInformFile", ""), "App.inform");
  EXPECT_EQ(info.ReadInt64("AutoInform", "SizeOfInformFile", 0), static_cast<int64_t>(inform.size()));
  EXPECT_EQ(info.Read("AutoInform", "DownloadURL_INFORM", ""), "http://example.test/download");
  EXPECT_EQ(info.Read("AutoInform", "AutoInformW", ""), "500");
  EXPECT_EQ(info.Read("NewSetup", "NameOfUpdateFile", "(none)"), "(none)");
}

TEST_F(Publication, RefusesASetupOfAnotherProduct) {
  const pack::Project project = ProjectWith("version = 2\n");
  pack::PublishRequest request;
  request.project = project;
  request.setup_path = Setup(project, "Other.exe", "another product");
  std::string error = Message(Publish(request));
  EXPECT_NE(error.find("line 7: the setup"), std::string::npos) << error;
  EXPECT_NE(error.find("carries another product token than [agent] ProductToken"), std::string::npos)
      << error;
  EXPECT_FALSE(fs::exists(root_ / "out" / "App.info"));
  request.setup_path = (root_ / "files" / "App.exe").string();
  error = Message(Publish(request));
  EXPECT_NE(error.find("holds no package"), std::string::npos) << error;
}

TEST_F(Publication, EveryPublicationHasANewStamp) {
  const pack::Project project = ProjectWith("version = 2\n");
  pack::PublishRequest request;
  request.project = project;
  request.setup_path = Setup(project, "Setup2.exe");
  const auto first = Publish(request);
  const auto second = Publish(request);
  ASSERT_TRUE(first && second) << Message(first) << Message(second);
  EXPECT_GT(second->stamp, first->stamp);
  EXPECT_EQ(Info().ReadInt64("NewSetup", "Stamp", 0), second->stamp);
}

TEST_F(Publication, InfoTellsWhatAnAgentDecides) {
  const pack::Project project = ProjectWith("version = 3\nvalid_versions = 1,2\n");
  Setup(project, "agent.exe");
  PublishSetup(project, "Setup3.exe", 40);
  struct Case {
    const char* original;
    int exit_code;
    const char* decision;
  } cases[] = {
      {"[OriginalSetup]\nVersionOriginal=2\nStamp=39\n", 0, "GetOkToPerformAU = 6 - OK"},
      {"[OriginalSetup]\nVersionOriginal=0\n", 4, "GetOkToPerformAU = 1 - Error reading .ORIGINAL file"},
      {"", 4, "GetOkToPerformAU = 1 - Error reading .ORIGINAL file"},
      {"[OriginalSetup]\nVersionOriginal=2\nStamp=40\n", 4, "GetOkToPerformAU = 2 - Too early for retesting"},
      // Offered again once the re-ask interval has passed.
      {"[OriginalSetup]\nVersionOriginal=2\nStamp=40\nReAskSecondsInterval=60\nReAskSecondsLast=100\n", 0,
       "GetOkToPerformAU = 6 - OK"},
      {"[OriginalSetup]\nVersionOriginal=3\n", 4, "= 3 - New version is not higher then old version"},
      {"[OriginalSetup]\nVersionOriginal=\"1\"\n", 0, "GetOkToPerformAU = 6 - OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    const auto [code, text] = Decision(c.original);
    EXPECT_EQ(code, c.exit_code) << text;
    EXPECT_NE(text.find(c.decision), std::string::npos) << text;
    EXPECT_NE(text.find("product token of Setup3.exe = matches the token of"), std::string::npos) << text;
  }
  // A version outside ValidVersions, and an update file changed after
  // publishing.
  WriteFile("out/Setup3.exe", ReadFile("out/Setup3.exe") + std::string(100, 'x'));
  const auto [code, text] = Decision("[OriginalSetup]\nVersionOriginal=1\n");
  EXPECT_EQ(code, 4);
  EXPECT_NE(text.find("GetOkToPerformAU = 5 - Download file size error"), std::string::npos) << text;
  EXPECT_NE(text.find("differs by 100 or more"), std::string::npos) << text;
}

}  // namespace
