// The signed form of INFO and INFORM files: a file signed by the builder
// splits into what was signed, the key's fingerprint and the signature, and
// every alteration (of the signed bytes, the key, the trailer's lines, the
// hex, the line ends) ends as unsigned, a bad signature or an unknown key.
// The keys and signatures are the builder's own (OpenSSL on the host).
#include "package/release_signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "release_crypto.h"

namespace {

using release::SignedForm;

// Every line ends in CRLF, including the last, so the signed text equals this text and the trailer
// follows it directly. "VersionNew=3" occurs once, so Replaced hits the intended line.
constexpr std::string_view kInfo =
    "[NewSetup]\r\nVersionNew=3\r\nStamp=1700000000\r\nSizeOfUpdateFile=1234\r\n"
    "SHA256OfUpdateFile="
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
    "\r\n"
    "\r\n[General]\r\nAutoInform=0\r\n";

// The span views `text`'s own storage, so the string must outlive every use of the span.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A failed key generation fails the test but still returns a default key, so the remaining checks
// run and report instead of dereferencing an empty result.
pack::PrivateKey NewKey() {
  auto key = pack::GenerateKeyPair();
  EXPECT_TRUE(key);
  return key ? *key : pack::PrivateKey{};
}

// The file as the builder writes it: the text, its line end, the trailer.
std::string Sign(std::string_view text, const pack::PrivateKey& key) {
  // The signature covers SignedText's result, so any line end it adds is signed as well, not only
  // the caller's text.
  const std::string signed_text = release::SignedText(text);
  const auto signature = pack::SignMessage(key, Bytes(signed_text));
  EXPECT_TRUE(signature);
  return signed_text +
         release::SignatureTrailer(release::Fingerprint(key.public_key, pack::Sha256), *signature);
}

// The four decisions an agent can reach. kUnsigned stands only for a file in which the splitter
// found no trailer.
enum class Verdict { kValid, kUnsigned, kBadSignature, kUnknownKey };

// What an agent carrying `keys` decides, with the rules of the signed form.
Verdict Check(std::string_view file, const std::vector<release::RawKey>& keys) {
  // A malformed trailer (kBad) becomes a bad signature before any key is looked at, so only a
  // well-formed trailer reaches the key search.
  const release::SignedFile parts = release::SplitSignedFile(file);
  if (parts.form == SignedForm::kUnsigned) return Verdict::kUnsigned;
  if (parts.form == SignedForm::kBad) return Verdict::kBadSignature;
  for (const release::RawKey& key : keys) {
    // Keys are matched by the SHA-256 of the raw key. The first match decides: if its signature
    // fails, the result is kBadSignature and no other carried key is tried.
    if (pack::Sha256(key) != parts.key_fingerprint) continue;
    return pack::VerifyMessage(key, Bytes(parts.signed_bytes), parts.signature) ? Verdict::kValid
                                                                                : Verdict::kBadSignature;
  }
  // No carried key has the trailer's fingerprint, e.g. a file signed by b checked with only a's
  // key.
  return Verdict::kUnknownKey;
}

// Replaces only the first occurrence. If `from` is absent, the test fails and the text is returned
// unchanged so the case still runs.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Only a–f are raised, so non-hex letters and labels such as "Key=" keep their case; 'g' stays
// 'g'.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

TEST(ReleaseSignature, EveryAlterationIsRefused) {
  const pack::PrivateKey a = NewKey();
  const pack::PrivateKey b = NewKey();
  const std::string signed_a = Sign(kInfo, a);
  const std::string signed_b = Sign(kInfo, b);
  // The offset of "[Signature]", where the trailer begins. The two bytes before it are the signed
  // text's final CRLF, which the "LF before the trailer" case cuts.
  const size_t trailer = signed_a.rfind("[Signature]");
  // The Key line exactly as the trailer writes it, without its line end.
  const std::string key_line = "Key=" + release::Fingerprint(a.public_key, pack::Sha256);
  // Runs from "ECDSA=" to the end of the file, so it includes the final CRLF; substr(6) is the hex
  // digits plus that CRLF.
  const std::string signature_line = signed_a.substr(signed_a.rfind("ECDSA="));
  struct Case {
    const char* what;
    std::string file;
    // The keys the agent carries, in the order Check tries them.
    std::vector<release::RawKey> keys;
    Verdict verdict;
  } cases[] = {
      {"as signed", signed_a, {a.public_key}, Verdict::kValid},
      {"signed with the second of two keys", signed_b, {a.public_key, b.public_key}, Verdict::kValid},
      {"a changed byte in the signed part",
       Replaced(signed_a, "VersionNew=3", "VersionNew=4"),
       {a.public_key},
       Verdict::kBadSignature},
      {"the first byte changed", "{" + signed_a.substr(1), {a.public_key}, Verdict::kBadSignature},
      {"a key the agent does not carry", signed_b, {a.public_key}, Verdict::kUnknownKey},
      {"another carried key's fingerprint on a's signature",
       Replaced(signed_a, key_line, "Key=" + release::Fingerprint(b.public_key, pack::Sha256)),
       {a.public_key, b.public_key},
       Verdict::kBadSignature},
      {"the signature of another file",
       signed_a.substr(0, signed_a.rfind("ECDSA=")) +
           Sign("[NewSetup]\r\nVersionNew=9\r\n", a)
               .substr(Sign("[NewSetup]\r\nVersionNew=9\r\n", a).rfind("ECDSA=")),
       {a.public_key},
       Verdict::kBadSignature},
      {"no trailer", std::string(kInfo), {a.public_key}, Verdict::kUnsigned},
      {"the ECDSA line missing",
       signed_a.substr(0, signed_a.rfind("ECDSA=")),
       {a.public_key},
       Verdict::kBadSignature},
      {"the Key line missing",
       Replaced(signed_a, key_line + "\r\n", ""),
       {a.public_key},
       Verdict::kBadSignature},
      {"an extra line after the trailer", signed_a + "Extra=1\r\n", {a.public_key}, Verdict::kBadSignature},
      {"an empty line after the trailer", signed_a + "\r\n", {a.public_key}, Verdict::kBadSignature},
      {"an extra line inside the trailer",
       Replaced(signed_a, "[Signature]\r\n", "[Signature]\r\nNote=x\r\n"),
       {a.public_key},
       Verdict::kBadSignature},
      {"a second trailer", signed_a + signed_a.substr(trailer), {a.public_key}, Verdict::kBadSignature},
      {"a [Signature] section inside the signed part, signed as well",
       Sign("[NewSetup]\r\nVersionNew=3\r\n [ signature ] \r\nKey=1\r\n[NewSetup]\r\nVersionNew=1\r\n", a),
       {a.public_key},
       Verdict::kBadSignature},
      {"upper-case hex",
       signed_a.substr(0, trailer) + "[Signature]\r\nKey=" + Upper(key_line.substr(4)) +
           "\r\nECDSA=" + Upper(signature_line.substr(6)),
       {a.public_key},
       Verdict::kValid},
      {"a signature one digit short",
       Replaced(signed_a, signature_line, signature_line.substr(1)),
       {a.public_key},
       Verdict::kBadSignature},
      {"a character that is no hex digit",
       Replaced(signed_a, "ECDSA=" + signature_line.substr(6, 1), "ECDSA=g"),
       {a.public_key},
       Verdict::kBadSignature},
      {"LF instead of CRLF in the trailer",
       Replaced(Replaced(signed_a, "[Signature]\r\n", "[Signature]\n"), key_line + "\r\n", key_line + "\n"),
       {a.public_key},
       Verdict::kUnsigned},
      {"LF after the Key line only",
       Replaced(signed_a, key_line + "\r\n", key_line + "\n"),
       {a.public_key},
       Verdict::kBadSignature},
      {"LF before the trailer (the line end is signed)",
       signed_a.substr(0, trailer - 2) + "\n" + signed_a.substr(trailer),
       {a.public_key},
       Verdict::kBadSignature},
      {"the trailer alone", signed_a.substr(trailer), {a.public_key}, Verdict::kBadSignature},
  };
  // SCOPED_TRACE tags any failure with the case's description, since all cases share one
  // EXPECT_EQ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.file, c.keys), c.verdict);
  }
}

TEST(ReleaseSignature, SplitsExactlyWhatWasSigned) {
  const pack::PrivateKey key = NewKey();
  // A notice without a line end gets one before the trailer, and the line
  // end is part of what is signed.
  const std::string file = Sign("Scrambled=01notice", key);
  // Splitting the builder's output must give back exactly the signed bytes, the fingerprint and
  // the signature.
  const release::SignedFile parts = release::SplitSignedFile(file);
  ASSERT_EQ(parts.form, SignedForm::kSigned);
  // A text without a final line end gets CRLF appended, and that CRLF is the last signed byte.
  EXPECT_EQ(parts.signed_bytes, "Scrambled=01notice\r\n");
  // The split fingerprint, written as hex, is the same text the trailer's Key line carries.
  EXPECT_EQ(release::Hex(parts.key_fingerprint), release::Fingerprint(key.public_key, pack::Sha256));
  // The trailer layout is fixed: section line, Key line and ECDSA line, each ending in CRLF, with
  // nothing after them.
  EXPECT_TRUE(file.ends_with("\r\n[Signature]\r\nKey=" + release::Hex(parts.key_fingerprint) +
                             "\r\nECDSA=" + release::Hex(parts.signature) + "\r\n"));
  // A text that already ends in CRLF gets no second line end.
  EXPECT_EQ(release::SignedText("a\r\n"), "a\r\n");
}

TEST(ReleaseSignature, ReleaseKeysOption) {
  release::RawKey one{};
  release::RawKey two{};
  // Two distinct byte patterns, so a swapped or repeated key would make the round-trip comparison
  // fail.
  for (size_t i = 0; i < one.size(); ++i) {
    one[i] = static_cast<uint8_t>(i);
    two[i] = static_cast<uint8_t>(0xFF - i);
  }
  const std::vector<release::RawKey> keys = {one, two};
  const std::string value = release::FormatReleaseKeys(keys);
  // Each key becomes 128 hex digits, and the two are joined by one comma.
  EXPECT_EQ(value.size(), 2 * 128 + 1u);
  // Formatting writes lower-case hex, starting with the key's first byte.
  EXPECT_EQ(value.substr(0, 8), "00010203");
  EXPECT_EQ(release::ParseReleaseKeys(value), keys);
  // Parsing accepts upper-case hex as well.
  EXPECT_EQ(release::ParseReleaseKeys(Upper(value)), keys);
  const std::string hex = release::Hex(one);
  std::string eight = hex;
  for (int i = 1; i < 8; ++i) eight += "," + hex;
  // Eight keys are accepted; the first damaged value below, with nine keys, is refused.
  EXPECT_EQ(release::ParseReleaseKeys(eight)->size(), 8u);
  // Refused: an empty value, nine keys, a trailing or leading comma, a space after a comma, one
  // digit short, one digit over, a non-hex character, and an empty entry between commas.
  for (const std::string& damaged : {std::string(), eight + "," + hex, hex + ",", "," + hex, hex + ", " + hex,
                                     hex.substr(1), hex + "0", hex.substr(1) + "x", hex + ",," + hex})
    EXPECT_FALSE(release::ParseReleaseKeys(damaged)) << damaged;
  // ParseHex wants exactly the given number of bytes and takes digits in either case.
  EXPECT_EQ(release::ParseHex("0aFf", 2), (std::vector<uint8_t>{0x0A, 0xFF}));
  // Three digits cannot make two bytes.
  EXPECT_FALSE(release::ParseHex("0aF", 2));
  // A non-hex character refuses the whole text.
  EXPECT_FALSE(release::ParseHex("0a-f", 2));
}

}  // namespace
