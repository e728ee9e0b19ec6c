// Signed releases end to end under Wine: an agent whose package carries
// release keys, INFO files signed with the builder's own signing (and, for
// the first case, written by "dunvex-pack publish --key" itself), the stub
// verifying with the system's CNG, and nginx serving the release. A signed
// update installs; every forged, altered, replayed or expired release is
// refused with its log line, and nothing is stopped or run.
#include <ctime>
#include <functional>

#include "agent_package_fixture.h"
#include "release_crypto.h"
#include "update_fixture.h"

namespace {

using namespace agent_test;

class SignedReleases : public AgentUpdate {
 protected:
  // The agent, installed anew with these public keys in its package.
  void Carry(std::initializer_list<const pack::PrivateKey*> keys) {
    project_.options["ReleaseKeys"] = fixture::ReleaseKeysOption(keys);
    InstallAgent();
  }
  // A new setup and its INFO file, with the setup's SHA-256, signed with
  // `key` (none: unsigned). `keys` go to NewSetup.
  void PublishSigned(const pack::PrivateKey* key, const std::string& keys = "", int stamp = 0) {
    Publish("ShutDownMethod=Using WM_CLOSE\r\n" + keys, kToken, stamp ? stamp : ++stamp_);
    const auto hash = pack::Sha256OfFile(served_ / kUpdateName);
    const std::string info =
        ReadAll(served_ / kInfoName) + "SHA256OfUpdateFile=" + release::Hex(*hash) + "\r\n";
    ServeInfo(key ? fixture::SignedRelease(info, *key) : info);
  }
  // One check as a limited run, whether or not it gets to an update.
  void CheckOnce() {
    fs::remove(Log());
    EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
    EXPECT_TRUE(WaitForLog("GetOkToPerformAU = ", 1, 60000)) << LogText();
    EXPECT_TRUE(WaitForAgentGone(60000));
  }
  // Stopped nothing, ran nothing, kept nothing.
  void ExpectNothingDone() {
    EXPECT_FALSE(Updated()) << LogText();
    EXPECT_EQ(VersionOriginal(), 1);
    EXPECT_EQ(Report(), "") << "no setup ran";
    EXPECT_EQ(AppLog().find("WM_CLOSE"), std::string::npos) << "the application was not stopped";
    EXPECT_FALSE(fs::exists(app_ / kUpdateName));
  }

  static inline const pack::PrivateKey& a_ = fixture::ReleaseKeyPairs::Get().a;
  static inline const pack::PrivateKey& b_ = fixture::ReleaseKeyPairs::Get().b;
  static inline const pack::PrivateKey& c_ = fixture::ReleaseKeyPairs::Get().c;
  int stamp_ = 10;
};

// The release written by the publisher's own command, signed with a key
// file, installs on an agent that carries the public key.
TEST_F(SignedReleases, APublishedSignedReleaseInstalls) {
  Carry({&a_});
  const fs::path setup = root_ / kUpdateName;
  BuildUpdate(setup);
  const fs::path key = root_ / "release.key";
  web::WriteAll(key, pack::PrivateKeyPem(a_));
  web::WriteAll(root_ / "release.pub", pack::PublicKeyPem(a_.public_key));
  const fs::path project = root_ / "app.dvxproj";
  web::WriteAll(project,
                "[package]\r\nengine = Engine.exe\r\n[agent]\r\nUpdateURL = " + project_.update_url +
                    "\r\nInfoFileName = " + kInfoName + "\r\nAgentExeName = " + kAgentName +
                    "\r\nProductToken = " + kToken +
                    "\r\nrelease_keys = release.pub\r\n[publish]\r\nversion = 2\r\nshutdown = close\r\n"
                    "running_process = <InstallDir>TestApp.exe\r\nrestart = yes\r\n");
  Program publish(fixture::BuildDir() + "\\tools\\pack\\dunvex-pack.exe",
                  "publish \"" + project.string() + "\" --setup \"" + setup.string() + "\" --output \"" +
                      served_.string() + "\" --key \"" + key.string() + "\"");
  ASSERT_EQ(publish.Wait(60000), 0);
  auto app = StartApp();
  UpdateOnce();
  EXPECT_TRUE(Updated()) << LogText();
  EXPECT_EQ(VersionOriginal(), 2);
}

TEST_F(SignedReleases, AnAgentWithKeysAAndBTakesAReleaseSignedWithB) {
  Carry({&a_, &b_});
  PublishSigned(&b_);
  UpdateOnce();
  EXPECT_TRUE(Updated()) << LogText();
}

TEST_F(SignedReleases, ForgedAlteredReplayedAndExpiredReleasesAreRefused) {
  Carry({&a_});
  const struct Case {
    const char* name;
    std::function<void()> publish;
    const char* error;  // the agent log's line
  } cases[] = {
      {"unsigned", [this] { PublishSigned(nullptr); }, "ERROR: the INFO file is not signed"},
      {"signed by a key the agent does not carry", [this] { PublishSigned(&c_); },
       "ERROR: the INFO file is signed with a key this agent does not carry ("},
      {"altered after signing",
       [this] {
         PublishSigned(&a_);
         std::string info = ReadAll(served_ / kInfoName);
         info.replace(info.find("VersionNew=2"), 12, "VersionNew=3");
         ServeInfo(info);
       },
       "ERROR: the INFO file's signature is not valid"},
      {"the update file swapped",
       [this] {
         PublishSigned(&a_);
         // The same size and token, other bytes.
         std::string bytes = ReadAll(served_ / kUpdateName);
         bytes[bytes.size() - 100] ^= 1;
         web::WriteAll(served_ / kUpdateName, bytes);
       },
       "ERROR: the update file's SHA-256 differs from the signed value"},
      {"an older signed release served again",
       [this] {
         SetOriginal("OriginalSetup", "Stamp", "50");
         PublishSigned(&a_, "", 40);
       },
       "ERROR: the INFO file is older than the release last acted on (Stamp 40 is below 50)"},
      {"expired",
       [this] { PublishSigned(&a_, "Expires=" + std::to_string(std::time(nullptr) - 60) + "\r\n"); },
       "ERROR: the INFO file expired on "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOriginal("OriginalSetup", "Stamp", "0");
    c.publish();
    auto app = StartApp();
    CheckOnce();
    EXPECT_NE(LogText().find(c.error), std::string::npos) << LogText();
    ExpectNothingDone();
    while (TerminateProcessByPath(App().string())) ::Sleep(200);
  }
}

}  // namespace
