// The web setup end to end under Wine: real web stubs and full setup files
// made with the builder from DunvexStub.exe and the test engine, the full
// setup served by the private nginx or lying beside the stub; prompts and
// messages are answered with key presses.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <vector>

#include "box_driver.h"
#include "package/package_format.h"
#include "package/run_context.h"
#include "release_options.h"
#include "util/files.h"
#include "util/narrow.h"
#include "web_fixture.h"
#include "web_setups.h"

namespace {

namespace fs = std::filesystem;
using web::ReadAll;

constexpr char kSetupName[] = "Full.exe";

class WebSetup : public web::SetupFolders {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    MakeFolders(fs::temp_directory_path() / ("dunvex-web-" + name), web::DocumentRoot() / name);
    fs::create_directories(root_ / "stub");
    web::WriteAll(root_ / "files" / "app.txt", "the application");
    fs::remove(Downloaded());

    stub_.web_setup = true;
    stub_.has_web_list = true;
    stub_.web_url = web::Url("/" + name_);
    stub_.web_setup_file_name = kSetupName;
    stub_.web_token = "token of the product";
    stub_.web_setup_size = "52428800";
  }

  static fs::path Downloaded() { return fs::path(TempDir(true)) / kSetupName; }

  // A full setup file of the product (or of another one) whose engine shows
  // where it came from.
  fs::path BuildFullSetup(const fs::path& output, const std::string& origin, const std::string& token,
                          const std::string& engine_extra = "") {
    pack::Project project;
    project.engine_arguments = "/From=" + origin + engine_extra;
    project.has_web_list = true;
    project.web_setup_file_name = kSetupName;
    project.web_token = token;
    return Build(project, output);
  }
  fs::path BuildStub() { return Build(stub_, root_ / "stub" / "WebSetup.exe"); }
  fs::path Build(const pack::Project& project, const fs::path& output) {
    return web::BuildSetup(project, root_ / "files", output);
  }
  long Run(const fs::path& setup, const std::string& arguments = "") {
    web::Program program(setup.string(), arguments);
    EXPECT_TRUE(program.Started()) << setup;
    return program.Wait();
  }
  // Requests of any kind (the warm-up asks with HEAD).
  size_t Requests() const { return web::LoggedRequests(web::AccessLog(), "/" + name_ + "/").size(); }

  pack::Project stub_;
};

TEST_F(WebSetup, SetupFileBesideTheStubRunsWithoutDownloadAndIsKept) {
  BuildFullSetup(served_ / kSetupName, "web", stub_.web_token);
  const fs::path local = BuildFullSetup(root_ / "stub" / kSetupName, "local", stub_.web_token);
  const fs::path stub = BuildStub();
  EXPECT_EQ(Run(stub), 0);
  EXPECT_EQ(EngineOrigin(), "local");
  EXPECT_TRUE(fs::exists(local));
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(WebSetup, AlwaysDownloadFetchesTheServedFileAndDeletesIt) {
  BuildFullSetup(served_ / kSetupName, "web", stub_.web_token);
  const fs::path local = BuildFullSetup(root_ / "stub" / kSetupName, "local", stub_.web_token);
  stub_.always_download = "1";
  const fs::path stub = BuildStub();
  EXPECT_EQ(Run(stub), 0);
  EXPECT_EQ(EngineOrigin(), "web");
  EXPECT_TRUE(fs::exists(local));
  EXPECT_FALSE(fs::exists(Downloaded()));
  EXPECT_NE(web::AccessLog().find("GET /" + name_ + "/" + kSetupName + " HTTP/1.1\" 200"), std::string::npos);
}

// A solid LZMA full setup is fetched, its token checked and run like a zlib
// one; the token check reads its lists, which LZMA leaves as they are.
TEST_F(WebSetup, LzmaFullSetupIsFetchedCheckedAndRun) {
  pack::Project project;
  project.engine_arguments = "/From=web";
  project.has_web_list = true;
  project.web_setup_file_name = kSetupName;
  project.web_token = stub_.web_token;
  project.lzma = true;
  project.solid = true;
  Build(project, served_ / kSetupName);
  stub_.always_download = "1";
  const fs::path stub = BuildStub();
  EXPECT_EQ(Run(stub), 0);
  EXPECT_EQ(EngineOrigin(), "web");
  EXPECT_FALSE(fs::exists(Downloaded()));
}

TEST_F(WebSetup, ConfirmDownloadAsksUnlessHidden) {
  BuildFullSetup(served_ / kSetupName, "web", stub_.web_token);
  stub_.confirm_download = true;
  const fs::path stub = BuildStub();
  const struct {
    const char* arguments;
    char key;
    bool asked, ran;
  } cases[] = {{"", 'y', true, true}, {"", 'n', true, false}, {"/hide", 'n', false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arguments) + " " + c.key);
    fs::remove(report_);
    const size_t requests_before = Requests();
    fixture::BoxAnswerer answerer([&](HWND box, const std::string&) { fixture::PressAltKey(box, c.key); });
    EXPECT_EQ(Run(stub, c.arguments), c.ran ? 0 : kDeclinedExitCode);
    ASSERT_EQ(answerer.Texts().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_NE(answerer.Texts()[0].find("INTERNET DOWNLOAD"), std::string::npos) << answerer.Texts()[0];
      EXPECT_NE(answerer.Texts()[0].find("Size: 50.0 MB"), std::string::npos) << answerer.Texts()[0];
    }
    EXPECT_EQ(EngineOrigin(), c.ran ? "web" : "");
    // A declined download fetches nothing: not even the warm-up request.
    EXPECT_EQ(Requests() > requests_before, c.ran);
    EXPECT_FALSE(fs::exists(Downloaded()));
  }
}

// What is fetched but not the product's setup file is deleted, nothing runs
// and the user is told why.
TEST_F(WebSetup, WrongDownloadsAreReportedAndDeleted) {
  BuildFullSetup(served_ / kSetupName, "web", "token of another product");
  const struct {
    std::string url;
    std::vector<std::string> message;  // in the box's plain text
  } cases[] = {
      {stub_.web_url, {"Vkz Hyyjgw Yzzyl!"}},
      {web::Url("/nothing-here"),
       {"404 File Not Found...", "URL:  " + web::Url("/nothing-here/") + kSetupName + "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    stub_.web_url = c.url;
    const fs::path stub = BuildStub();
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    EXPECT_EQ(Run(stub), kFailedExitCode);
    ASSERT_EQ(answerer.Texts().size(), 1u);
    for (const std::string& part : c.message)
      EXPECT_NE(answerer.Texts()[0].find(part), std::string::npos) << answerer.Texts()[0];
    if (c.message.size() == 1) {
      EXPECT_EQ(answerer.Texts()[0].find("404"), std::string::npos);
    }
    EXPECT_EQ(EngineOrigin(), "");
    EXPECT_FALSE(fs::exists(Downloaded()));
  }
}

// A web stub built for one full setup (its SHA-256 in the stub's options)
// runs only that one: another full setup of the product, with the right
// token, is refused and deleted, whoever could put it on the server.
TEST_F(WebSetup, AStubBuiltForOneFullSetupRunsOnlyThatOne) {
  const fs::path built_for = BuildFullSetup(root_ / "built-for.exe", "web", stub_.web_token);
  stub_.web_full_setup = built_for.string();
  ASSERT_TRUE(pack::AddReleaseOptions(stub_));
  const fs::path stub = BuildStub();
  for (const bool impostor : {true, false}) {
    SCOPED_TRACE(impostor ? "another full setup" : "the one it was built for");
    fs::remove(report_);
    if (impostor)
      BuildFullSetup(served_ / kSetupName, "impostor", stub_.web_token);
    else
      fs::copy_file(built_for, served_ / kSetupName, fs::copy_options::overwrite_existing);
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    EXPECT_EQ(Run(stub), impostor ? kFailedExitCode : 0);
    ASSERT_EQ(answerer.Texts().size(), impostor ? 1u : 0u);
    if (impostor) {
      EXPECT_NE(answerer.Texts()[0].find("is not the one this web setup was built for"), std::string::npos)
          << answerer.Texts()[0];
    }
    EXPECT_EQ(EngineOrigin(), impostor ? "" : "web");
    EXPECT_FALSE(fs::exists(Downloaded()));
  }
}

// The full setup file served chunked, as many servers and CDNs send it: an
// answer without a length is complete when it ended cleanly, and it runs.
TEST_F(WebSetup, ChunkedDownloadRuns) {
  const fs::path chunked = web::DocumentRoot() / "chunked" / name_;
  fs::create_directories(chunked);
  BuildFullSetup(chunked / kSetupName, "chunked", stub_.web_token);
  stub_.web_url = web::Url("/chunked/" + name_);
  const fs::path stub = BuildStub();
  const long code = Run(stub, "/hide");
  fs::remove_all(chunked);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(EngineOrigin(), "chunked");
  EXPECT_FALSE(fs::exists(Downloaded()));
}

// A server that accepts the connection and never answers: the web setup
// ends by itself once the time-outs have passed (the warm-up's 30 seconds,
// then the download's 180), tells the user why and ends with code 2.
TEST_F(WebSetup, ServerThatNeverAnswersEndsTheSetupWithAMessage) {
  stub_.web_url = "http://127.0.0.1:" + web::Port("silent") + "/" + name_;
  const fs::path stub = BuildStub();
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  web::Program program(stub.string(), "/hide");
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.Wait(300000), kFailedExitCode);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("the server did not answer within 180 seconds"), std::string::npos)
      << answerer.Texts()[0];
  EXPECT_EQ(EngineOrigin(), "");
  EXPECT_FALSE(fs::exists(Downloaded()));
}

// The full setup file crosses the network once, from a server with ranges
// and from one without: nginx's access log counts its size and nothing
// more (the warm-up asks with HEAD).
TEST_F(WebSetup, TheFullSetupCrossesTheNetworkOnce) {
  for (const char* server : {"main", "noranges"}) {
    SCOPED_TRACE(server);
    fs::remove(report_);
    const fs::path setup = BuildFullSetup(served_ / kSetupName, "web", stub_.web_token);
    stub_.web_url = web::Url("/" + name_, server);
    const fs::path stub = BuildStub();
    const size_t log_before = web::AccessLog(server).size();
    EXPECT_EQ(Run(stub, "/hide"), 0);
    EXPECT_EQ(EngineOrigin(), "web");
    const uint64_t sent = web::BytesSent(web::AccessLog(server).substr(log_before), "/" + name_ + "/");
    EXPECT_EQ(sent, fs::file_size(setup));
    std::cout << server << ": " << sent << " bytes sent for a full setup of " << fs::file_size(setup)
              << " bytes\n";
  }
}

// A transfer of the full setup that breaks off after half is tried again
// within the run and continued where it broke: the setup that runs is the
// published one (its package checksum holds), at most 5 % more crossed the
// network, and nothing is left in the temporary folder.
TEST_F(WebSetup, ACutDownloadIsContinuedWithinTheRun) {
  const fs::path slow = web::DocumentRoot() / "slow" / name_;
  fs::create_directories(slow);
  const fs::path setup = BuildFullSetup(slow / kSetupName, "web", stub_.web_token);
  const std::string published = ReadAll(setup);
  stub_.web_url = web::Url("/slow/" + name_);
  const fs::path stub = BuildStub();
  const size_t log_before = web::AccessLog().size();
  web::Program program(stub.string(), "/hide");
  ASSERT_TRUE(program.Started());
  const auto partial = [] {
    for (const auto& entry : fs::directory_iterator(fs::path(TempDir(true)))) {
      const std::string name = entry.path().filename().string();
      const std::string prefix = std::string(kSetupName) + ".";
      if (name.starts_with(prefix) && name.size() > prefix.size() &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        return entry.path();
    }
    return fs::path();
  };
  EXPECT_TRUE(web::WaitFor(
      [&] {
        std::error_code ignored;
        return !partial().empty() && fs::file_size(partial(), ignored) >= published.size() / 2;
      },
      60000));
  EXPECT_TRUE(web::CutTransfer(setup, "main", "/slow/" + name_ + "/" + kSetupName, published.size(),
                               published, web::ModifiedTime(setup)));
  EXPECT_EQ(program.Wait(120000), 0);
  EXPECT_EQ(EngineOrigin(), "web");
  EXPECT_TRUE(partial().empty());
  EXPECT_FALSE(fs::exists(Downloaded()));
  EXPECT_FALSE(fs::exists(fs::path(TempDir(true)) / (std::string(kSetupName) + ".resume")));
  const std::string log = web::AccessLog().substr(log_before);
  std::vector<int> statuses;
  for (const auto& request : web::LoggedRequests(log, kSetupName))
    if (request.method == "GET") statuses.push_back(request.status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 206})) << log;
  const uint64_t sent = web::BytesSent(log, kSetupName);
  EXPECT_LE(sent, published.size() * 105 / 100);
  std::cout << "cut at half, continued: " << sent << " bytes sent for a full setup of " << published.size()
            << " bytes\n";
  fs::remove_all(slow);
}

// A web stub with bytes appended after its package makes its agent copy from
// the image up to the package end, with the trailer's AgentMode byte set.
TEST_F(WebSetup, AgentCopyOfAStubWithAppendedBytes) {
  BuildFullSetup(served_ / kSetupName, "web", stub_.web_token, " /Sleep=3000");
  stub_.create_agent = true;
  stub_.has_agent_list = true;
  stub_.agent_exe_name = "AppAgent.exe";
  const fs::path stub = BuildStub();
  const std::string image = ReadAll(stub);
  std::ofstream(stub, std::ios::binary | std::ios::app) << std::string(3000, '\xEE');
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  const uint64_t end = package::PackageEndOffset(bytes);
  ASSERT_EQ(end, image.size());

  web::Program program(stub.string(), "/hide");
  // The copy lies in the run's folder while the engine runs.
  ASSERT_TRUE(web::WaitFor([&] { return EngineOrigin() == "web"; }, 60000));
  const std::string report = ReadAll(report_);
  const size_t folder_end = report.find("\\Engine.exe");
  const std::string folder = report.substr(5, folder_end - 5);
  const std::string copy = ReadAll(fs::path(folder) / "AppAgent.exe");
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_NE(report.find("|AppAgent.exe|"), std::string::npos) << report;
  ASSERT_EQ(copy.size(), end);
  std::string expected = image;
  expected[Narrow<size_t>(end - 5)] = 1;
  EXPECT_TRUE(copy == expected) << "only the AgentMode byte differs";
  const package::Trailer trailer = package::ParseTrailer(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(copy.data()) + end - package::kTrailerSize, package::kTrailerSize));
  EXPECT_EQ(trailer.agent_mode, 1);
  EXPECT_EQ(trailer.web_setup, 1);
}

}  // namespace
