// The signer's names as "dunvex-pack info" reads them out of real
// signatures (openssl and osslsigncode make them), in every string type a
// certificate may use, and signatures cut or changed anywhere.
#include "signature_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "der_reader.h"
#include "image_fixture.h"
#include "pack_test_folder.h"
#include "package/file_info.h"
#include "package/pe_certificate.h"
#include "package_info.h"
#include "package_writer.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a folder holding an unsigned setup.exe, built from a fixture PE stub and a files
// folder with one 3000-byte noise file named Engine.exe; the tests sign copies of it.
class SignatureInfoTest : public fixture::PackTestFolder {
 public:
  // The tool check comes before the base SetUp, so a machine without osslsigncode or openssl skips
  // the test before anything is written.
  void SetUp() override {
    if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0)
      GTEST_SKIP() << "osslsigncode and openssl are needed (scripts/setup.sh installs them)";
    PackTestFolder::SetUp();
    const fixture::Bytes pe = fixture::PeImage();
    WriteFile("stub.exe", std::string(pe.begin(), pe.end()));
    WriteFile("files/Engine.exe", fixture::Noise(3000, 5));
    pack::BuildRequest request;
    request.stub_path = (root_ / "stub.exe").string();
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / "setup.exe").string();
    // ASSERT_TRUE in SetUp only ends SetUp, so a failed build is reported here, and the later
    // signing of setup.exe then fails too.
    const auto built = pack::BuildPackage(request);
    ASSERT_TRUE(built) << fixture::Message(built);
    pack::BuildResult result = built ? *built : pack::BuildResult{};
  }

  // setup.exe signed with a self-made certificate of that subject (openssl's
  // -subj form, UTF-8), its strings typed as `string_mask` chooses.
  std::string Sign(const std::string& subject, const std::string& string_mask, const std::string& output) {
    // The [dn] section stays empty because the names come from -subj. string_mask picks the ASN.1
    // string types openssl writes: "utf8only" gives UTF8String only, while "default" gives the
    // Teletex and BMP strings the case list names.
    WriteFile("req.cnf", "[req]\ndistinguished_name = dn\nstring_mask = " + string_mask + "\n[dn]\n");
    // Each signing first removes the output, so a failed step cannot leave a file signed by an
    // earlier case. The steps are chained with &&, so any failing step makes system return
    // nonzero. -multivalue-rdn lets "OU=Dev+CN=..." become one RDN with two values.
    const std::string command =
        "cd '" + root_.string() + "' && rm -f " + output +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
        "-days 2 -utf8 -multivalue-rdn -config req.cnf -subj '" +
        subject +
        "' >/dev/null 2>&1 && osslsigncode sign -certs cert.pem -key key.pem -h sha256 "
        "-in setup.exe -out " +
        output + " >/dev/null 2>&1";
    // EXPECT, not ASSERT: a failed signing is recorded, the path is still returned, and the
    // summary check that follows fails as well.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return (root_ / output).string();
  }

  static std::string Summary(const std::string& path) {
    auto file = OpenFileForReading(path);
    // A file that cannot be opened yields a text no expected summary equals, so no null file is
    // passed on.
    return file ? pack::SignatureSummary(*file) : "cannot open";
  }
};

TEST_F(SignatureInfoTest, NamesTheSignerAsWindowsDoes) {
  const std::string german = "/C=DE/O=Bäckerei Müller GmbH/CN=Example Publisher";
  // openssl's -subj lists the RDNs outermost first, and the expected text lists them last first,
  // joined by ", ". C=DE/O=.../CN=... becomes CN=..., O=..., C=DE.
  const std::string german_text = "CN=Example Publisher, O=Bäckerei Müller GmbH, C=DE";
  const struct {
    std::string subject, mask, text;
  } cases[] = {
      {german, "utf8only", german_text},
      {german, "default", german_text},  // Teletex and BMP strings
      {"/C=JP/O=東京 Software/CN=Example", "default", "CN=Example, O=東京 Software, C=JP"},
      {"/C=DE/OU=Dev+CN=Example Publisher", "utf8only", "OU=Dev + CN=Example Publisher, C=DE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject + " " + c.mask);
    const std::string path = Sign(c.subject, c.mask, "signed.exe");
    // The certificate is self-made, so its issuer equals its subject and both show the same text.
    EXPECT_EQ(Summary(path), "signed by " + c.text + " (issued by " + c.text + "; not verified here)");
  }
  std::ostringstream signed_info, unsigned_info;
  // The same summary must appear on the "signature: " line that PrintPackageInfo writes for the
  // package.
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(Sign(german, "utf8only", "signed.exe"), signed_info)), 0);
  EXPECT_NE(signed_info.str().find("\nsignature: signed by " + german_text + " (issued by"),
            std::string::npos)
      << signed_info.str();
  // The setup.exe from SetUp was never signed; the signing commands write only to their own output
  // file.
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo((root_ / "setup.exe").string(), unsigned_info)), 0);
  EXPECT_NE(unsigned_info.str().find("\nsignature: not signed\n"), std::string::npos) << unsigned_info.str();
}

TEST_F(SignatureInfoTest, DamagedSignaturesAreToldNotRead) {
  auto file = OpenFileForReading(Sign("/O=Example/CN=Example Publisher", "utf8only", "signed.exe"));
  ASSERT_TRUE(file);
  const auto table = package::FindCertificateTable(*file);
  ASSERT_TRUE(table);
  // These are the bytes of the certificate table's record, so padding may follow the DER.
  const std::vector<uint8_t> signature = package::ReadSignatureData(*file, *table);
  ASSERT_FALSE(signature.empty());
  pack::SignerNames names;
  std::string error;
  ASSERT_TRUE(pack::ReadSignerNames(signature, names, error)) << error;
  // Cut anywhere inside its DER (the record's padding may follow), the
  // outer length points past the end.
  pack::DerReader outer(signature);
  // whole->whole is the first DER element with its header, so the cuts below stop before any
  // padding.
  const auto whole = outer.Next();
  ASSERT_TRUE(whole);
  // Size 0 is included: empty input must also be refused, and with a reason.
  for (size_t size = 0; size < whole->whole.size(); ++size) {
    EXPECT_FALSE(pack::ReadSignerNames(std::span(signature).first(size), names, error)) << size;
    EXPECT_FALSE(error.empty());
  }
  // Any byte changed: a verdict either way, and never a read outside (the
  // sanitizers watch the host build).
  size_t refused = 0;
  for (size_t at = 0; at < signature.size(); ++at) {
    // 0xFF flips every bit, 0x80 only the top bit (in a length byte it switches between short and
    // long form), and 0x01 only the lowest bit.
    for (const uint8_t change : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
      std::vector<uint8_t> changed = signature;
      changed[at] = static_cast<uint8_t>(changed[at] ^ change);
      if (!pack::ReadSignerNames(changed, names, error)) ++refused;
    }
  }
  // Only one refusal is required, because a change in bytes the names do not depend on can leave
  // them readable.
  EXPECT_GT(refused, 0u);
}

}  // namespace
