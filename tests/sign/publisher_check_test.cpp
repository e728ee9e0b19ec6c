// The publisher check with the system's trust functions under Wine: a
// signed program takes only files validly signed by its own publisher, an
// unsigned one takes anything. The files are copies of the stub signed with
// the test PKI of test-pki.sh, whose CA the fixture trusts for the run.
#include "package/publisher_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "package/signature_win32.h"
#include "test_signing.h"

namespace {

namespace fs = std::filesystem;

class PublisherCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skip_reason_ = fixture::SigningSkipReason();
    if (!skip_reason_.empty()) return;
    folder_ = fixture::SigningState() / "work" / "publisher_check";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path stub = fixture::BuildDir() + "\\bin\\DunvexStub.exe";
    fs::copy_file(stub, Path("unsigned"));
    for (const char* signer : {"a", "a-renewed", "b", "a-expired", "a-tls", "a-forged"}) {
      std::string error;
      if (!fixture::SignFile(signer, stub, Path(signer), error)) skip_reason_ = "cannot sign: " + error;
    }
    // Changed after signing: a byte of the DOS area, which the package
    // checksum leaves out but the signature covers.
    fs::copy_file(Path("a"), Path("a-altered"));
    std::fstream altered(Path("a-altered"), std::ios::in | std::ios::out | std::ios::binary);
    altered.seekp(100);
    altered.put('\x5A');
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  }
  static fs::path Path(const std::string& name) { return folder_ / (name + ".exe"); }

  static inline std::string skip_reason_;
  static inline fs::path folder_;
};

TEST_F(PublisherCheckTest, TheSystemJudgesTheSignatures) {
  const struct {
    const char* file;
    SignatureState state;
    const char* reason;  // part of it
  } cases[] = {
      {"a", SignatureState::kValid, ""},
      {"b", SignatureState::kValid, ""},
      {"unsigned", SignatureState::kUnsigned, ""},
      {"a-altered", SignatureState::kInvalid, "changed after it was signed"},
      // Wine's WinVerifyTrust accepts these three; the signer's chain,
      // judged again, refuses them.
      {"a-expired", SignatureState::kInvalid, "not valid when the file was signed"},
      {"a-tls", SignatureState::kInvalid, "not meant for code signing"},
      {"a-forged", SignatureState::kInvalid, "its certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const FileSignature signature = VerifyFileSignature(Path(c.file).string());
    EXPECT_EQ(signature.state, c.state) << signature.reason;
    EXPECT_NE(signature.reason.find(c.reason), std::string::npos) << signature.reason;
  }
  const FileSignature a = VerifyFileSignature(Path("a").string());
  EXPECT_EQ(a.signer.subject_text, "CN=Example Publisher A, O=Example Publisher A, C=DE");
  EXPECT_EQ(a.signer.issuer_text, "CN=Dunvex Test Signing CA");
  // An installed copy no longer matches its signature but still names its
  // signer.
  const SignerIdentity copy = ReadSignerIdentity(Path("a-altered").string());
  EXPECT_EQ(copy.subject_text, a.signer.subject_text);
  EXPECT_TRUE(SamePublisher(copy, a.signer));
  EXPECT_FALSE(ReadSignerIdentity(Path("unsigned").string()).Known());
}

TEST_F(PublisherCheckTest, OnlyTheSamePublishersFilesPass) {
  const struct {
    const char* running;
    const char* fetched;
    bool passes;
    const char* message;  // part of the refusal
  } cases[] = {
      {"a", "a", true, ""},
      {"a", "a-renewed", true, ""},  // a new key under the same names
      {"a", "b", false, "It is signed by CN=Example Publisher B, O=Example Publisher B, C=DE."},
      {"a", "unsigned", false, "It is not signed."},
      {"a", "a-altered", false, "the file was changed after it was signed"},
      {"a", "a-expired", false, "Its signature is not valid"},
      {"a", "a-tls", false, "Its signature is not valid"},
      {"a", "a-forged", false, "Its signature is not valid"},
      {"a", "missing", false, "Its signature is not valid"},
      {"a-altered", "a", true, ""},  // an installed copy of a signed program
      {"b", "a", false, "It is signed by CN=Example Publisher A"},
      {"unsigned", "unsigned", true, ""},
      {"unsigned", "b", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.running) + " runs " + c.fetched);
    const Outcome outcome = CheckPublisher(Path(c.running).string(), Path(c.fetched).string());
    EXPECT_EQ(outcome.done(), c.passes) << outcome.text();
    if (c.passes) continue;
    EXPECT_TRUE(outcome.failed());
    EXPECT_NE(outcome.text().find(c.message), std::string::npos) << outcome.text();
    EXPECT_NE(outcome.text().find(std::string("The setup file ") + c.fetched + ".exe is not signed"),
              std::string::npos)
        << outcome.text();
  }
}

}  // namespace
