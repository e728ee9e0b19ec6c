// Signed releases through the agent's check, with real keys and signatures
// (the platform's provider): an agent with release keys acts only on an INFO
// file one of its keys signed, not older than the release it last acted on
// and not expired, and runs only the update file whose SHA-256 that INFO
// file names; each refusal leaves its "ERROR: " line, deletes what was
// fetched and stops and runs nothing. An agent without keys acts as before.
#include <gtest/gtest.h>

#include "agent/agent_flow_fixture.h"
#include "agent/perform_inform.h"
#include "agent/release_rules.h"
#include "release_crypto.h"

namespace {

using namespace agent_flow;

class ReleaseFlow : public AgentFlow {
 public:
  // An agent carrying the public keys given.
  void Carry(std::initializer_list<const pack::PrivateKey*> keys) {
    Reset(std::string("|ReleaseKeys=") + fixture::ReleaseKeysOption(keys) + "|");
  }
  static std::string HashOf(const std::string& bytes) { return release::Hex(pack::Sha256Of(bytes)); }
  static std::string FingerprintOf(const pack::PrivateKey& key) {
    return release::Hex(pack::Sha256(key.public_key));
  }
  // Serves a new setup and its INFO file, signed with `key` (none:
  // unsigned); `keys` are added to NewSetup after the hash.
  void PublishSigned(const pack::PrivateKey* key, const std::string& keys = "", int stamp = 5) {
    const std::string setup = AgentPackage(kToken);
    served_setup_ = setup;
    host_.served[std::string(kUpdateUrl) + "/Setup2.exe"] = {setup};
    const std::string info = InfoText(
        setup, "ShutDownMethod=Using WM_CLOSE\r\nSHA256OfUpdateFile=" + HashOf(setup) + "\r\n" + keys, stamp);
    host_.served[std::string(kUpdateUrl) + "/App.info"] = {key ? fixture::SignedRelease(info, *key) : info};
  }
  // One check as the timer makes it, in a limited run (no successor).
  void Check() {
    Context().quit_countdown = 2;
    host_.running[kProgram] = {};
    PerformShot(Context(), host_);
  }
  bool Updated() const { return host_.Logged("PerformAutoUpdate() - END    Result=TRUE"); }

  static inline const pack::PrivateKey& a_ = fixture::ReleaseKeyPairs::Get().a;
  static inline const pack::PrivateKey& b_ = fixture::ReleaseKeyPairs::Get().b;
  static inline const pack::PrivateKey& c_ = fixture::ReleaseKeyPairs::Get().c;
  std::string served_setup_;
};

TEST_F(ReleaseFlow, ASignedUpdateInstallsWithEitherKeyTheAgentCarries) {
  for (const pack::PrivateKey* signer : std::initializer_list<const pack::PrivateKey*>{&a_, &b_}) {
    Carry({&a_, &b_});
    PublishSigned(signer);
    Check();
    EXPECT_TRUE(Updated()) << ::testing::PrintToString(host_.log);
    EXPECT_EQ(VersionOriginal(), 2);
    EXPECT_EQ(host_.Count("setup "), 1);
  }
}

// Every refusal of the INFO file, and of the update file it names: the
// reason in the log, nothing stopped or run, the version as it was, and no
// INFO file kept beside the agent.
TEST_F(ReleaseFlow, EachRefusalNamesItsReasonAndRunsNothing) {
  const std::string info_url = std::string(kUpdateUrl) + "/App.info";
  const std::string setup_url = std::string(kUpdateUrl) + "/Setup2.exe";
  struct Case {
    const char* what;
    std::function<void(ReleaseFlow&)> arrange;
    std::function<std::string(ReleaseFlow&)> error;  // the log's "ERROR: " line, after the prefix
    bool fetched_update;                             // the refusal came after the update's download
  };
  const Case cases[] = {
      {"unsigned", [](ReleaseFlow& t) { t.PublishSigned(nullptr); },
       [](ReleaseFlow&) { return UnsignedText("the INFO file"); }, false},
      {"altered after signing",
       [info_url](ReleaseFlow& t) {
         t.PublishSigned(&a_);
         std::string& info = t.host_.served[info_url].content;
         info.replace(info.find("VersionNew=2"), 12, "VersionNew=3");
       },
       [](ReleaseFlow&) { return BadSignatureText("the INFO file"); }, false},
      {"a mangled signature line",
       [info_url](ReleaseFlow& t) {
         t.PublishSigned(&a_);
         std::string& info = t.host_.served[info_url].content;
         info.insert(info.find("ECDSA="), " ");
       },
       [](ReleaseFlow&) { return BadSignatureText("the INFO file"); }, false},
      {"signed by a key the agent does not carry", [](ReleaseFlow& t) { t.PublishSigned(&c_); },
       [](ReleaseFlow&) { return UnknownKeyText("the INFO file", FingerprintOf(c_)); }, false},
      {"older than the release acted on",
       [](ReleaseFlow& t) {
         t.Context().settings.SetStamp(9);
         t.PublishSigned(&a_, "", 8);
       },
       [](ReleaseFlow&) {
         return std::string("the INFO file is older than the release last acted on (Stamp 8 is below 9)");
       },
       false},
      {"expired",
       [](ReleaseFlow& t) {
         t.PublishSigned(&a_, "Expires=" + std::to_string(t.host_.unix_time - 1) + "\r\n");
       },
       [](ReleaseFlow& t) {
         return InfoReleaseRefusal({5, 0, t.host_.unix_time - 1, t.host_.unix_time, false, "x"});
       },
       false},
      {"no hash of the update",
       [info_url](ReleaseFlow& t) {
         const std::string setup = AgentPackage(kToken);
         t.host_.served[std::string(kUpdateUrl) + "/Setup2.exe"] = {setup};
         t.host_.served[info_url] = {fixture::SignedRelease(InfoText(setup, ""), a_)};
       },
       [](ReleaseFlow&) { return std::string("the INFO file names no SHA-256 of the update file"); }, false},
      {"the update file swapped for another of the same size and token",
       [setup_url](ReleaseFlow& t) {
         t.PublishSigned(&a_);
         std::string& setup = t.host_.served[setup_url].content;
         setup[setup.size() / 2] ^= 1;
       },
       [](ReleaseFlow&) { return WrongHashText("the update file"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Carry({&a_});
    c.arrange(*this);
    Check();
    EXPECT_TRUE(host_.Logged("ERROR: " + c.error(*this))) << ::testing::PrintToString(host_.log);
    EXPECT_FALSE(Updated());
    EXPECT_EQ(host_.Count("close "), 0) << "nothing was stopped";
    EXPECT_EQ(host_.Count("setup "), 0) << "nothing ran";
    EXPECT_EQ(VersionOriginal(), 1);
    EXPECT_FALSE(host_.files.contains(kUpdateFile)) << "nothing fetched is kept";
    EXPECT_EQ(host_.Count("download " + setup_url), c.fetched_update ? 1 : 0);
    if (!c.fetched_update) {
      EXPECT_EQ(host_.files[kInfo], "") << "a refused INFO file is not kept";
    }
    EXPECT_EQ(host_.Count("error"), 0) << "a timed check tells the user nothing";
  }
}

// An interactive check tells the user why it refused.
TEST_F(ReleaseFlow, AnInteractiveCheckShowsTheRefusal) {
  Carry({&a_});
  PublishSigned(&c_);
  Context().cycle_mode = CycleMode::kInteractive;
  Check();
  EXPECT_EQ(host_.EventsStartingWith("error"),
            std::vector<std::string>{"error 0: " + UnknownKeyText("the INFO file", FingerprintOf(c_))});
}

// Without keys the agent takes what it took before: an unsigned INFO file,
// and a signed one all the same.
TEST_F(ReleaseFlow, AnAgentWithoutKeysActsAsBefore) {
  for (const pack::PrivateKey* signer : std::initializer_list<const pack::PrivateKey*>{nullptr, &c_}) {
    Reset();
    PublishSigned(signer);
    Check();
    EXPECT_TRUE(Updated()) << ::testing::PrintToString(host_.log);
  }
}

// A signed INFORM file is checked like the INFO file (its signature and the
// hash the INFO file gives) and shown without its signature.
TEST_F(ReleaseFlow, TheInformFileIsSignedAndShownWithoutItsSignature) {
  const std::string inform_url = std::string(kUpdateUrl) + "/App.inform";
  for (const bool altered : {false, true}) {
    SCOPED_TRACE(altered ? "altered" : "as signed");
    Carry({&a_});
    std::string inform = fixture::SignedRelease(InformFile(kToken, "<B>Version 2</B> is out."), a_);
    const std::string hash = HashOf(inform);
    if (altered) inform.replace(inform.find("Version 2"), 9, "Version 3");
    host_.served[inform_url] = {inform};
    host_.served[std::string(kUpdateUrl) + "/App.info"] = {fixture::SignedRelease(
        std::string(
            "[General]\r\nAutoInform=1\r\n[NewSetup]\r\nVersionNew=2\r\nStamp=5\r\nDownloadURL_UPDATE=") +
            kUpdateUrl + "\r\n[AutoInform]\r\nNameOfInformFile=App.inform\r\nSHA256OfInformFile=" + hash +
            "\r\n",
        a_)};
    FetchInfo();
    EXPECT_EQ(PerformAutoInform(Context(), host_).outcome.done(), !altered);
    EXPECT_EQ(host_.Count("notice: <B>Version 2</B> is out. url "), altered ? 0 : 1)
        << ::testing::PrintToString(host_.events);
    if (altered) {
      EXPECT_TRUE(host_.Logged("ERROR: " + BadSignatureText("the INFORM file")));
    }
  }
}

TEST(ReleaseRules, InfoReleaseRefusals) {
  struct Case {
    SignedInfoFacts facts;
    const char* refusal;  // a part of it; "" when none
  };
  const Case cases[] = {
      {{5, 5, 0, 100, false, "ab"}, ""},
      {{6, 5, 0, 100, false, "ab"}, ""},
      {{4, 5, 0, 100, false, "ab"}, "older than the release last acted on (Stamp 4 is below 5)"},
      {{5, 5, 101, 100, false, "ab"}, ""},
      {{5, 5, 100, 100, false, "ab"}, "expired on 01-JAN-1970 00:01:40 UTC"},
      {{5, 5, 0, 100, false, ""}, "names no SHA-256 of the update file"},
      {{5, 5, 0, 100, true, ""}, "names no SHA-256 of the INFORM file"},
  };
  for (const Case& c : cases) {
    const std::string refusal = InfoReleaseRefusal(c.facts);
    if (*c.refusal == '\0')
      EXPECT_EQ(refusal, "");
    else
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
  }
}

}  // namespace
