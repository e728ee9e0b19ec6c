// The publisher rule: who may run what, and what the user and the trace are
// told.
#include "package/publisher_rules.h"

#include <gtest/gtest.h>

namespace {

// The readable texts are the names with "CN=" in front, so the expected messages below can be
// written out in full.
SignerIdentity Signer(const std::string& subject, const std::string& issuer, const std::string& key) {
  return SignerIdentity{subject, issuer, key, "CN=" + subject, "CN=" + issuer};
}

// The reason stays empty unless one is given.
FileSignature Signed(SignatureState state, const SignerIdentity& signer, const std::string& reason = "") {
  return FileSignature{state, signer, reason};
}

const SignerIdentity kA = Signer("A", "CA", "key a");

// Each row is one situation and its expected verdict; the first two rows show that an unsigned
// program ignores even an invalid signature.
TEST(PublisherRules, OnlyTheSamePublishersValidSignaturePasses) {
  const struct {
    const char* what;
    bool running_signed;
    // Empty in the rows where the running program's signer cannot be read; such an identity
    // matches no fetched signer, not even another empty one.
    SignerIdentity running;
    FileSignature fetched;
    PublisherVerdict verdict;
  } cases[] = {
      {"unsigned program, unsigned file", false, {}, {}, PublisherVerdict::kNotDemanded},
      {"unsigned program, bad signature",
       false,
       {},
       Signed(SignatureState::kInvalid, kA),
       PublisherVerdict::kNotDemanded},
      {"same certificate", true, kA, Signed(SignatureState::kValid, kA), PublisherVerdict::kSamePublisher},
      {"renewed: same names, new key", true, kA, Signed(SignatureState::kValid, Signer("A", "CA", "key a2")),
       PublisherVerdict::kSamePublisher},
      {"same key, certified again elsewhere", true, kA,
       Signed(SignatureState::kValid, Signer("A", "CA2", "key a")), PublisherVerdict::kSamePublisher},
      {"same subject, other issuer, other key", true, kA,
       Signed(SignatureState::kValid, Signer("A", "CA2", "key x")), PublisherVerdict::kOtherPublisher},
      {"other publisher", true, kA, Signed(SignatureState::kValid, Signer("B", "CA", "key b")),
       PublisherVerdict::kOtherPublisher},
      {"not signed", true, kA, {}, PublisherVerdict::kNotSigned},
      {"our names, but not valid", true, kA, Signed(SignatureState::kInvalid, kA),
       PublisherVerdict::kNotValid},
      {"running signer unreadable",
       true,
       {},
       Signed(SignatureState::kValid, kA),
       PublisherVerdict::kOtherPublisher},
      {"both unreadable", true, {}, Signed(SignatureState::kValid, {}), PublisherVerdict::kOtherPublisher},
  };
  // The row's description is streamed into the failure, so a failing row is named in the test
  // output.
  for (const auto& c : cases)
    EXPECT_EQ(JudgePublisher(c.running_signed, c.running, c.fetched), c.verdict) << c.what;
}

// The placeholders are joined by '|' so each substitution can be seen in the expected string.
TEST(PublisherRules, TheRefusalSaysWhoAndWhy) {
  const std::string text = "<FILE>|<PUBLISHER>|<REASON>";
  EXPECT_EQ(PublisherRefusalText(text, "Full.exe", PublisherVerdict::kOtherPublisher, kA,
                                 Signed(SignatureState::kValid, Signer("B", "CA", "key b"))),
            "Full.exe|CN=A|It is signed by CN=B.");
  EXPECT_EQ(PublisherRefusalText(text, "Full.exe", PublisherVerdict::kNotSigned, kA, {}),
            "Full.exe|CN=A|It is not signed.");
  EXPECT_EQ(
      PublisherRefusalText(text, "Full.exe", PublisherVerdict::kNotValid, kA,
                           Signed(SignatureState::kInvalid, kA, "the file was changed after it was signed")),
      "Full.exe|CN=A|Its signature is not valid: the file was changed after it was signed.");
  // A certificate's name cannot bring tags into the message.
  const SignerIdentity tagged = Signer("<b>\\nX", "CA", "k");
  // The subject holds a backslash followed by the letter n, not a line break; ShownName maps '<'
  // to '(', '>' to ')' and the backslash to '/', giving "(b)/nX".
  EXPECT_EQ(PublisherRefusalText("<REASON>", "x", PublisherVerdict::kOtherPublisher, kA,
                                 Signed(SignatureState::kValid, tagged)),
            "It is signed by CN=(b)/nX.");

  // The trace keeps the path as given, backslashes included; only the certificate names pass
  // through ShownName.
  const std::string trace = PublisherTraceText("C:\\T\\Full.exe", PublisherVerdict::kOtherPublisher, kA,
                                               Signed(SignatureState::kValid, Signer("B", "CA", "key b")));
  EXPECT_EQ(
      trace,
      "CheckPublisher: C:\\T\\Full.exe: REFUSED: It is signed by CN=B. Expected: CN=A (issued by CN=CA)");
}

TEST(PublisherRules, ShownNamesAreBoundedAndPlain) {
  // Carriage return, line feed and the DEL byte each become one space, giving two spaces after "A"
  // and one at the end.
  EXPECT_EQ(ShownName("CN=A\r\nB\x7F"), "CN=A  B ");
  const std::string shown = ShownName(std::string(1000, 'x'));
  // The first 200 characters are kept and "..." is added once; the other 800 are dropped.
  EXPECT_EQ(shown, std::string(200, 'x') + "...");
}

}  // namespace
