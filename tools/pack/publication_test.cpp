// Publications: the [publish] checks with their messages, and the written
// files read back with the agent's own readers (its INFORM record, its token
// comparison, its INI value rules and its check code).
#include "publication.h"

#include <gtest/gtest.h>

#include <sstream>

#include "agent/channel_rules.h"
#include "agent/check_rules.h"
#include "agent/inform_file.h"
#include "agent/release_notes.h"
#include "agent/rollout_rules.h"
#include "ini_text.h"
#include "pack_test_folder.h"
#include "package/file_info.h"
#include "package/release_signature.h"
#include "package_writer.h"
#include "publication_info.h"
#include "release_crypto.h"
#include "release_options.h"
#include "scramble_encode.h"
#include "util/scrambled.h"

namespace fs = std::filesystem;

namespace {

constexpr char kAgent[] =
    "[package]\nengine = Engine.exe\n"
    "[agent]\nUpdateURL = http://example.test/updates/\nInfoFileName = App.info\n"
    "AgentExeName = AppAgent.exe\nProductToken = the product\n";

// Some values, such as rollout and rollout_days, are refused here by the parser. Cross-key rules
// are only caught later by CheckPublishSection.
pack::Result<pack::Project> Parse(const std::string& publish) {
  return pack::ParseProject(std::string(kAgent) + "[publish]\n" + publish);
}

// The message of a failure, "" for none.
template <typename T>
std::string Message(const pack::Result<T>& result) {
  // Tests look for a substring of this text, so an empty string means success and fails every find
  // for a non-empty expected message.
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
    // A case may fail either while parsing or in CheckPublishSection. Both paths are folded into
    // one error string so the table need not say which stage refuses it.
    const std::string error = project ? Message(pack::CheckPublishSection(*project)) : Message(project);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Every shut-down value here is either a short name or one of the agent's literal texts, and all
// of them must pass the same full [publish] section.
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
  // Short names match regardless of case and are mapped to the agent's text. The agent's own texts
  // are taken only when spelled exactly, so a lower-cased agent text yields nullopt.
  EXPECT_EQ(pack::ShutDownMethodText("Close"), "Using WM_CLOSE");
  EXPECT_EQ(pack::ShutDownMethodText("using wm_close"), std::nullopt)
      << "the agent compares its texts exactly";
  // An empty result means every placeholder in the path is one the agent expands.
  EXPECT_EQ(pack::UnknownPlaceholder("<ProgramFilesDir>App\\<UserName>.exe"), "");
  EXPECT_EQ(pack::UnknownPlaceholder("<Application Folder>App.exe"), "");
}

// Fixture with a files folder holding the two program files a package is built from. Its helpers
// write into out and read back with the agent's own readers.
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
    // On a parse failure the EXPECT records the error, and an empty Project lets the test continue
    // instead of dereferencing a failed result.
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
  // All publications of a test go to the same out folder, so a later Publish overwrites the INFO
  // file an earlier one wrote.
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
    // An update-mode publication writes exactly two files, the copied setup and the INFO file. The
    // INFO file is written last.
    ASSERT_EQ(result->written.size(), 2u);
    EXPECT_EQ(result->written.back().filename(), "App.info") << "the INFO file comes last";
  }
  pack::IniText Info() const { return pack::IniText(ReadFile("out/App.info")); }
  // dunvex-pack info on the written INFO file with an installation's
  // .original file.
  std::pair<int, std::string> Decision(const std::string& original,
                                       std::optional<int64_t> now_utc = std::nullopt) {
    WriteFile("App.original", original);
    pack::PublicationInfoRequest request;
    request.path = (root_ / "out" / "App.info").string();
    request.original_path = (root_ / "App.original").string();
    request.agent_path = (root_ / "agent.exe").string();
    request.now = 45000LL * 86400;
    request.now_utc = now_utc;
    std::ostringstream out;
    // In these tests a decision of 6 (OK) gives exit code 0, and every refusing decision gives 4.
    const int code = pack::ToInt(pack::PrintPublicationInfo(request, out));
    return {code, out.str()};
  }
};

TEST_F(Publication, UpdateModeWritesWhatTheAgentReads) {
  const pack::Project project = ProjectWith(
      "version = 2\nvalid_versions = 1\nshutdown = close\nrunning_process = <InstallDir>App.exe\n"
      "restart = yes\nprogram_name = Example App\ninform_finish = yes\nconfirm_install = yes\n");
  PublishSetup(project, "Setup2.exe", 77);
  // The setup is copied into the output folder byte for byte.
  EXPECT_EQ(ReadFile("out/Setup2.exe"), ReadFile("Setup2.exe"));

  const pack::IniText info = Info();
  // SizeOfUpdateFile must equal the copied file's size, since the agent compares the two.
  EXPECT_EQ(info.ReadInt64("NewSetup", "SizeOfUpdateFile", 0),
            static_cast<int64_t>(fs::file_size(root_ / "out" / "Setup2.exe")));
  // The trailing slash of UpdateURL is dropped in DownloadURL_UPDATE. The short name close becomes
  // the agent text Using WM_CLOSE, yes becomes 1, and the unset confirm_download is still written
  // as 0.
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
  // Update mode sets AutoInform to 0 and writes no [AutoInform] section at all.
  EXPECT_EQ(info.Read("General", "AutoInform", ""), "0");
  EXPECT_FALSE(info.HasSection("AutoInform"));
  // The setup's token is the one the agents compare with.
  std::mt19937 random(3);
  EXPECT_TRUE(TokensMatch(TGFileInfo((root_ / "out" / "Setup2.exe").string()).ProductToken(false),
                          EncodeHeaderFieldRandom("the product", random)));
}

// Inform mode has no setup_path, only a notice file and the URL it is fetched from.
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
  // The INFORM file starts with a scramble marker, and the notice text appears only in scrambled
  // form.
  EXPECT_TRUE(inform.starts_with("Scrambled=01"));
  EXPECT_EQ(inform.find("rtf1"), std::string::npos) << "the notice is stored scrambled";
  const InformFile parsed = ParseInformFile(inform);
  EXPECT_EQ(parsed.body, notice);
  // A setup built with the same ProductToken matches the stored token field, and one built with
  // another token does not.
  const std::string own = TGFileInfo(Setup(project, "agent.exe")).ProductToken(false);
  EXPECT_TRUE(TokensMatch(parsed.token_field, own));
  EXPECT_FALSE(
      TokensMatch(parsed.token_field, TGFileInfo(Setup(project, "other.exe", "other")).ProductToken(false)));

  const pack::IniText info = Info();
  EXPECT_EQ(info.Read("General", "AutoInform", ""), "1");
  EXPECT_EQ(info.Read("AutoInform", "NameOfInformFile", ""), "App.inform");
  // The INFO file records the INFORM file's exact length, the width given by inform_width, and the
  // inform URL as given.
  EXPECT_EQ(info.ReadInt64("AutoInform", "SizeOfInformFile", 0), static_cast<int64_t>(inform.size()));
  EXPECT_EQ(info.Read("AutoInform", "DownloadURL_INFORM", ""), "http://example.test/download");
  EXPECT_EQ(info.Read("AutoInform", "AutoInformW", ""), "500");
  EXPECT_EQ(info.Read("NewSetup", "NameOfUpdateFile", "(none)"), "(none)");
}

// A setup with another token is refused before anything is written. A file that is not a package
// at all is refused with its own message.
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

// With no stamp in the request, each Publish picks one above the last, and the INFO file holds the
// newer one.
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

// The publication is version 3 with stamp 40, and versions 1 and 2 may update. Original Stamp 39
// is older and gets OK. Stamp 40 was already seen, giving code 2. With a re-ask interval of 60
// seconds last asked at 100, the clock at 45000 days is long past and it is offered again.
// VersionOriginal 0 or a missing file gives code 1, and 3 is not below 3, giving code 3.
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
    // Every case also reports that the published setup carries the same token as agent.exe.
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

// Releases a publisher steers: a rollout and its reach by the clock, a
// halted release, channels and notes, as the builder writes them and info
// reads them.
constexpr int64_t kPublished = 1'709'647'629;

// Rollout values are checked at parse time. 30 % with a space is read as 30, and channel names are
// lower-cased.
TEST(PublishSection, RolloutChannelAndNotesValuesAreChecked) {
  struct Case {
    const char* project;
    const char* message;
  } cases[] = {
      {"version = 2\nrollout = 130%\n",
       "line 10: bad value for rollout: 130% (valid: a whole number from 0 to 100, the percentage of "
       "installations (30%))"},
      {"version = 2\nrollout = some\n", "line 10: bad value for rollout: some"},
      {"version = 2\nrollout_days = 0\n",
       "line 10: bad value for rollout_days: 0 (valid: a whole number from 1 to 365)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    EXPECT_NE(Message(Parse(c.project)).find(c.message), std::string::npos) << Message(Parse(c.project));
  }
  const auto percent = Parse("version = 2\nrollout = 30 %\nrollout_days = 7\n");
  ASSERT_TRUE(percent) << Message(percent);
  EXPECT_EQ(percent->publish.rollout_percent, 30);
  EXPECT_EQ(percent->publish.rollout_days, 7);

  const std::string agent = std::string(kAgent);
  const auto beta = pack::ParseProject(agent + "channel = Beta\n");
  ASSERT_TRUE(beta) << Message(beta);
  EXPECT_EQ(beta->channel, "beta");
  pack::Project with_options = *beta;
  // AddReleaseOptions stores the channel in the package options only for a non-stable channel, so
  // a stable package gets no channel option.
  ASSERT_TRUE(pack::AddReleaseOptions(with_options));
  EXPECT_EQ(with_options.options[std::string(kChannelOption)], "beta")
      << "the agents' channel travels in the package";
  pack::Project stable = *pack::ParseProject(agent + "channel = stable\n");
  ASSERT_TRUE(pack::AddReleaseOptions(stable));
  EXPECT_FALSE(stable.options.contains(std::string(kChannelOption)))
      << "a stable agent's package stays as it was";
  EXPECT_NE(Message(pack::ParseProject(agent + "channel = be ta\n")).find("bad value for channel: be ta"),
            std::string::npos);
}

// The rollout start is the publication's now, stored with days and percent in [NewSetup].
TEST_F(Publication, ARolloutIsWrittenFromThePublicationAndInfoShowsItsReachByTheClock) {
  const pack::Project project = ProjectWith("version = 3\nrollout = 30%\nrollout_days = 7\n");
  Setup(project, "agent.exe");
  pack::PublishRequest request;
  request.project = project;
  request.setup_path = Setup(project, "Setup3.exe");
  request.now = kPublished;
  ASSERT_TRUE(Publish(request));
  EXPECT_EQ(Info().ReadInt64("NewSetup", kRolloutStartKey, 0), kPublished);
  EXPECT_EQ(Info().ReadInt64("NewSetup", kRolloutDaysKey, 0), 7);
  EXPECT_EQ(Info().ReadInt64("NewSetup", kRolloutPercentKey, 0), 30);

  // Half the days in, the rollout reaches 15 %: an installation at 10 % takes
  // it, one at 20 % not yet, one without a number draws one first.
  const int64_t half = kPublished + 7 * kSecondsPerDay / 2;
  // kWholeShare stands for all installations, so a tenth of it is an installation at 10% and a
  // fifth is one at 20%.
  const std::string at_10 = std::to_string(kWholeShare / 10);
  const std::string at_20 = std::to_string(kWholeShare / 5);
  // At day 3.5 of 7 the reach is half of 30%, which is 15.0%. A rollout number at 10% is under it
  // and takes the release.
  auto [code, text] = Decision("[OriginalSetup]\nVersionOriginal=2\nRolloutNumber=" + at_10 + "\n", half);
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("reached by now = 15.0% of the installations (day 3.5 of 7)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("rollout number: " + at_10 + ", at 10.0% of the installations"), std::string::npos)
      << text;
  // A rollout number at 20% is above the 15.0% reached and gets decision 7.
  std::tie(code, text) = Decision("[OriginalSetup]\nVersionOriginal=2\nRolloutNumber=" + at_20 + "\n", half);
  EXPECT_EQ(code, 4);
  EXPECT_NE(text.find("GetOkToPerformAU = 7 - Not yet in the rollout"), std::string::npos) << text;
  // Without a RolloutNumber, info reports the chance of a number the agent has not drawn yet,
  // which equals the reach of 15.0%.
  std::tie(code, text) = Decision("[OriginalSetup]\nVersionOriginal=2\n", half);
  EXPECT_NE(text.find("none drawn yet: the agent draws one at its next check, and takes the release with a "
                      "chance of 15.0%"),
            std::string::npos)
      << text;
  // Thirty days is past rollout_days, so the reach stays at the final 30%. An installation at 20%
  // is inside it and one at 40% is not.
  std::tie(code, text) = Decision("[OriginalSetup]\nVersionOriginal=2\nRolloutNumber=" + at_20 + "\n",
                                  kPublished + 30 * kSecondsPerDay);
  EXPECT_NE(text.find("GetOkToPerformAU = 6"), std::string::npos) << "30 % in the end: 20 % is in, " << text;
  std::tie(code, text) = Decision(
      "[OriginalSetup]\nVersionOriginal=2\nRolloutNumber=" + std::to_string(kWholeShare * 4 / 10) + "\n",
      kPublished + 30 * kSecondsPerDay);
  EXPECT_NE(text.find("GetOkToPerformAU = 7"), std::string::npos) << "40 % is not, " << text;

  // Without rollout keys nothing of them is written.
  const pack::Project plain = ProjectWith("version = 3\n");
  request.project = plain;
  ASSERT_TRUE(Publish(request));
  for (const char* key :
       {kRolloutStartKey, kRolloutDaysKey, kRolloutPercentKey, kHaltedKey, kReleaseNotesKey})
    EXPECT_EQ(Info().Read("NewSetup", key, "(none)"), "(none)") << key;
}

// The agent carries release.pub in its release keys, so every INFO file must be signed with
// release.key. A halt with nothing published yet is refused.
TEST_F(Publication, AHaltStopsTheReleaseInTheFolderSignedAnew) {
  const auto key = pack::GenerateKeyPair();
  ASSERT_TRUE(key);
  WriteFile("release.key", pack::PrivateKeyPem(*key));
  WriteFile("release.pub", pack::PublicKeyPem(key->public_key));
  pack::Project project = ProjectWith("version = 3\nrollout_days = 10\n");
  project.release_keys = {(root_ / "release.pub").string()};
  Setup(project, "agent.exe");
  pack::PublishRequest request;
  request.project = project;
  request.key_path = (root_ / "release.key").string();
  request.output_folder = (root_ / "out").string();
  request.halt = true;
  EXPECT_NE(Message(pack::Publish(request)).find("nothing to halt"), std::string::npos);

  request.halt = false;
  request.setup_path = Setup(project, "Setup3.exe");
  request.now = kPublished;
  request.stamp = 50;
  ASSERT_TRUE(Publish(request));
  // The halt republishes the current release with no setup, two days after its start. It keeps
  // stamp 50, and with rollout_days 10 and no rollout percent it reports 2/10, which is 20.0%
  // reached.
  request.halt = true;
  request.setup_path.clear();
  request.now = kPublished + 2 * kSecondsPerDay;
  const auto halted = pack::Publish(request);
  ASSERT_TRUE(halted) << Message(halted);
  EXPECT_EQ(halted->stamp, 50) << "the same release, stopped";
  EXPECT_EQ(halted->reached, "20.0%");
  const std::string content = ReadFile("out/App.info");
  // The rewritten INFO file is signed anew, and its signature verifies over the signed bytes with
  // the public key.
  const release::SignedFile signed_file = release::SplitSignedFile(content);
  ASSERT_EQ(signed_file.form, release::SignedForm::kSigned);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(signed_file.signed_bytes.data()),
                                       signed_file.signed_bytes.size());
  EXPECT_TRUE(pack::VerifyMessage(key->public_key, bytes, signed_file.signature));
  // Halted holds the time of the halt, and the other keys, such as SizeOfUpdateFile, are left as
  // published.
  EXPECT_EQ(Info().ReadInt64("NewSetup", kHaltedKey, 0), kPublished + 2 * kSecondsPerDay);
  EXPECT_EQ(Info().ReadInt64("NewSetup", "SizeOfUpdateFile", 0),
            static_cast<int64_t>(fs::file_size(root_ / "out" / "Setup3.exe")))
      << "the rest as it was";

  // Three days after the halt even rollout number 1 gets decision 8. The reach shown stays frozen
  // at the halt, 20.0% at day 2.0.
  const auto [code, text] =
      Decision("[OriginalSetup]\nVersionOriginal=2\nRolloutNumber=1\n", kPublished + 5 * kSecondsPerDay);
  EXPECT_EQ(code, 4);
  EXPECT_NE(text.find("GetOkToPerformAU = 8 - Release halted"), std::string::npos) << text;
  EXPECT_NE(text.find("reached when halted = 20.0% of the installations (day 2.0 of 10)"), std::string::npos)
      << text;

  // The agents carry keys: an unsigned halt would be refused.
  request.key_path.clear();
  // Without a key, the halt is refused because the agents carry keys and would reject an unsigned
  // file.
  EXPECT_NE(Message(pack::Publish(request)).find("refuse an unsigned release"), std::string::npos);
}

// Section and key are matched regardless of case, and a replaced line takes the new key's
// spelling. A missing key is inserted right after its section header. A missing section is
// appended after a blank line, with CRLF added first if the text lacks a final line end.
TEST(InfoText, AKeyIsReplacedOrAddedInItsSection) {
  const std::string text = "[NewSetup]\r\nVersionNew=2\r\nHalted=1\r\n\r\n[General]\r\nAutoInform=0\r\n";
  EXPECT_EQ(pack::WithIniKey(text, "NewSetup", "halted", "9"),
            "[NewSetup]\r\nVersionNew=2\r\nhalted=9\r\n\r\n[General]\r\nAutoInform=0\r\n");
  EXPECT_EQ(pack::WithIniKey(text, "general", "Extra", "x"),
            "[NewSetup]\r\nVersionNew=2\r\nHalted=1\r\n\r\n[General]\r\nExtra=x\r\nAutoInform=0\r\n");
  EXPECT_EQ(pack::WithIniKey("[A]\r\nk=1", "B", "k", "2"), "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");
  EXPECT_EQ(pack::WithIniKey("[A]", "A", "k", "2"), "[A]\r\nk=2\r\n");
}

TEST_F(Publication, AChannelHasItsOwnFilesBesideTheStableOnes) {
  const pack::Project project = ProjectWith("version = 4\n");
  // A stamp ahead of the clock: the channel's must still be new to an
  // installation that reads both files.
  PublishSetup(project, "Setup4.exe", 2'000'000'000);
  const std::string stable = ReadFile("out/App.info");
  pack::PublishRequest request;
  request.project = project;
  request.setup_path = Setup(project, "Setup4beta.exe");
  request.channel = "Beta";
  const auto result = Publish(request);
  ASSERT_TRUE(result) << Message(result);
  // Channel Beta writes App.beta.info with stamp 2000000001, one above the stable file, and leaves
  // App.info byte for byte as it was.
  EXPECT_EQ(result->written.back().filename(), "App.beta.info");
  EXPECT_EQ(result->stamp, 2'000'000'001) << "above the stable file's stamp";
  EXPECT_EQ(pack::IniText(ReadFile("out/App.beta.info")).Read("NewSetup", "NameOfUpdateFile", ""),
            "Setup4beta.exe");
  EXPECT_EQ(ReadFile("out/App.info"), stable) << "the stable release stays";

  WriteFile("notice.txt", "Beta 4 is out.");
  // A notice-only channel publication names its INFORM file after the channel too.
  request.setup_path.clear();
  request.notice_path = (root_ / "notice.txt").string();
  ASSERT_TRUE(Publish(request));
  EXPECT_EQ(pack::IniText(ReadFile("out/App.beta.info")).Read("AutoInform", "NameOfInformFile", ""),
            "App.beta.inform");
  EXPECT_TRUE(fs::exists(root_ / "out" / "App.beta.inform"));

  // A channel name with a path is refused, so channel files cannot leave the output folder.
  request.channel = "../beta";
  EXPECT_NE(Message(Publish(request)).find("--channel takes a channel name of letters"), std::string::npos);
}

TEST_F(Publication, NotesTravelInTheInfoFileInTheCodePageOfTheBoxes) {
  WriteFile("notes.txt",
            "\xEF\xBB\xBF<B>Gr\xC3\xB6\xC3\x9F"
            "er</B>\r\n- faster\r\n\r\n- <I>fixed</I>\r\n");
  // Each CRLF in the notes file becomes <P> in the single-line INFO value. The text is converted
  // to the boxes' code page, and <I> draws a warning. With release_notes_url set, no warning asks
  // for it.
  pack::Project project = ProjectWith("version = 2\nrelease_notes_url = https://example.test/notes\n");
  project.publish.release_notes = (root_ / "notes.txt").string();
  pack::PublishRequest request;
  request.project = project;
  request.setup_path = Setup(project, "Setup2.exe");
  auto result = Publish(request);
  ASSERT_TRUE(result) << Message(result);
  EXPECT_EQ(Info().Read("NewSetup", kReleaseNotesKey, ""),
            "<B>Gr\xF6\xDF"
            "er</B><P>- faster<P><P>- <I>fixed</I>")
      << "one line, in code page 1252";
  EXPECT_EQ(Info().Read("NewSetup", kReleaseNotesUrlKey, ""), "https://example.test/notes");
  // The lambda holds result by reference, so after result is reassigned below it checks the newer
  // publication's warnings.
  const auto warned = [&result](const std::string& text) {
    return std::any_of(result->warnings.begin(), result->warnings.end(), [&text](const std::string& warning) {
      return warning.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(warned("notes.txt: the agent's boxes show <I> as written"))
      << ::testing::PrintToString(result->warnings);
  EXPECT_FALSE(warned("give release_notes_url"));

  // A Cyrillic installation's boxes: code page 1251.
  WriteFile("notes.txt", "\xD0\x96");
  // An [MsgBox] CharSet of 204 in the original settings switches the notes to code page 1251. Once
  // it is removed, code page 1252 cannot show that character and publishing fails.
  project.original.push_back({"MsgBox", "CharSet", "204", 20});
  request.project = project;
  ASSERT_TRUE(Publish(request));
  EXPECT_EQ(Info().Read("NewSetup", kReleaseNotesKey, ""), "\xC6");
  project.original.clear();
  request.project = project;
  std::string error = Message(Publish(request));
  EXPECT_NE(error.find("holds \"\xD0\x96\" (U+0416), which code page 1252 of the agent's boxes cannot show"),
            std::string::npos)
      << error;

  // Too long for the agent to read; longer than the boxes show without a page.
  WriteFile("notes.txt", std::string(kMaxNotesValue + 1, 'x'));
  error = Message(Publish(request));
  EXPECT_NE(error.find("the agent reads at most 10240"), std::string::npos) << error;
  WriteFile("notes.txt", std::string(2000, 'x'));
  project.publish.release_notes_url.clear();
  request.project = project;
  result = Publish(request);
  ASSERT_TRUE(result) << Message(result);
  EXPECT_TRUE(warned("give release_notes_url, the page of the full notes"));
}

}  // namespace
