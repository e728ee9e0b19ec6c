// A signed web stub runs only full setup files validly signed by its own
// publisher, downloaded or found beside it; an unsigned one runs what it
// ran before. Real web stubs and full setups made with the builder, signed
// with the test PKI of tests/sign/test-pki.sh, served by the private nginx
// and run under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "box_driver.h"
#include "package/run_context.h"
#include "test_signing.h"
#include "util/files.h"
#include "web_fixture.h"
#include "web_setups.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSetupName[] = "Full.exe";
constexpr char kToken[] = "token of the product";

class WebSignature : public web::SetupFolders {
 protected:
  void SetUp() override {
    if (const std::string reason = fixture::SigningSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Under Z:, where the signing script finds the files.
    MakeFolders(fixture::SigningState() / "work" / ("web-" + name), web::DocumentRoot() / ("signed-" + name));
    fs::remove(Downloaded());
  }

  static fs::path Downloaded() { return fs::path(TempDir(true)) / kSetupName; }

  fs::path Build(const pack::Project& project, const fs::path& output) {
    fs::create_directories(output.parent_path());
    return web::BuildSetup(project, root_ / "files", output);
  }
  // `signer`: empty for an unsigned file, else as fixture::SignFileAs.
  fs::path Sign(const fs::path& built, const std::string& signer, const fs::path& output) {
    fs::create_directories(output.parent_path());
    if (signer.empty()) {
      fs::remove(output);
      fs::copy_file(built, output);
      return output;
    }
    std::string error;
    EXPECT_TRUE(fixture::SignFileAs(signer, built, output, error)) << error;
    return output;
  }
  // The product's full setup, whose engine tells where it came from.
  fs::path FullSetup(const std::string& origin, const std::string& signer, const fs::path& output) {
    pack::Project project;
    project.engine_arguments = "/From=" + origin;
    project.has_web_list = true;
    project.web_setup_file_name = kSetupName;
    project.web_token = kToken;
    return Sign(Build(project, root_ / "built" / ("full-" + origin + ".exe")), signer, output);
  }
  fs::path WebStub(const std::string& signer, bool always_download) {
    pack::Project stub;
    stub.web_setup = true;
    stub.has_web_list = true;
    stub.web_url = web::Url("/signed-" + name_);
    stub.web_setup_file_name = kSetupName;
    stub.web_token = kToken;
    stub.always_download = always_download ? "1" : "0";
    return Sign(Build(stub, root_ / "built" / "WebSetup.exe"), signer, root_ / "stub" / "WebSetup.exe");
  }
};

struct Case {
  const char* stub;  // signer of the web stub ("" unsigned)
  const char* full;  // signer of the full setup file
  bool runs;
  const char* refusal;  // part of the message when refused
};

// Refused: the box names the file, the stub's publisher and the reason; the
// engine never starts.
void ExpectRefusal(const Case& c, const std::vector<std::string>& boxes) {
  ASSERT_EQ(boxes.size(), c.runs ? 0u : 1u);
  if (c.runs) return;
  EXPECT_NE(boxes[0].find("The setup file Full.exe is not signed by the publisher of this program"),
            std::string::npos)
      << boxes[0];
  EXPECT_NE(boxes[0].find("CN=Example Publisher A, O=Example Publisher A, C=DE."), std::string::npos)
      << boxes[0];
  EXPECT_NE(boxes[0].find(c.refusal), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("It was not run."), std::string::npos) << boxes[0];
}

TEST_F(WebSignature, ADownloadRunsOnlyWhenSignedByTheStubsPublisher) {
  const Case cases[] = {
      {"a", "a", true, ""},
      {"a", "", false, "It is not signed."},
      {"a", "b", false, "It is signed by CN=Example Publisher B, O=Example Publisher B, C=DE."},
      {"a", "a-altered", false, "Its signature is not valid: the file was changed after it was signed."},
      {"", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stub '") + c.stub + "', full setup '" + c.full + "'");
    fs::remove(report_);
    FullSetup("web", c.full, served_ / kSetupName);
    const fs::path stub = WebStub(c.stub, false);
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    web::Program program(stub.string(), "");
    ASSERT_TRUE(program.Started());
    // A refused setup is a failed run, never a success.
    EXPECT_EQ(program.Wait(), c.runs ? 0 : kFailedExitCode);
    EXPECT_EQ(EngineOrigin(), c.runs ? "web" : "");
    ExpectRefusal(c, answerer.Texts());
    // What was fetched never outlives the run.
    EXPECT_FALSE(fs::exists(Downloaded()));
  }
}

TEST_F(WebSignature, ASetupBesideTheStubIsCheckedAndKept) {
  const Case cases[] = {
      {"a", "a-renewed", true, ""},  // the publisher's renewed certificate
      {"a", "", false, "It is not signed."},
      {"a", "a-forged", false, "Its signature is not valid: its certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("full setup '") + c.full + "'");
    fs::remove(report_);
    const fs::path beside = FullSetup("local", c.full, root_ / "stub" / kSetupName);
    const fs::path stub = WebStub(c.stub, false);
    fixture::TraceCapture trace(root_ / "trace.txt");
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    web::Program program(stub.string(), "");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), c.runs ? 0 : kFailedExitCode);
    const std::string lines = trace.Stop();
    EXPECT_EQ(EngineOrigin(), c.runs ? "local" : "");
    ExpectRefusal(c, answerer.Texts());
    // The user's own file stays where it was, refused or not.
    EXPECT_TRUE(fs::exists(beside));
    // The trace says why.
    const std::string line = "CheckPublisher: " + beside.string() + ": ";
    EXPECT_NE(lines.find(line + (c.runs ? "signed by CN=Example Publisher A" : "REFUSED: ")),
              std::string::npos)
        << lines;
  }
}

}  // namespace
