// Agent packages for host tests.
#include "agent_package_fixture.h"

#include <random>
#include <vector>

#include "package_fixture.h"
#include "release_crypto.h"
#include "scramble_encode.h"
#include "util/narrow.h"

namespace fixture {

std::string AgentPackage(const std::string& token, const std::string& options) {
  Bytes file = FakeStub();
  // The header lists start right after the stub image, so the trailer records the stub's size as
  // their offset.
  const auto header_offset = Narrow<uint32_t>(file.size());
  AppendLE32(file, 0);  // no language block
  // A fixed seed makes the scrambled token, and so the whole package, the same bytes on every run.
  std::mt19937 random(7);
  const std::string list = std::string("|") + kFixtureUpdateUrl + "|App.info|AppAgent.exe|" +
                           EncodeHeaderFieldRandom(token, random) + "|0|";
  AppendLE32(file, Narrow<uint32_t>(list.size()));
  Append(file, list);
  package::Trailer trailer = BasicTrailer(header_offset);
  // Options follow a zero-length web list, and the raised trailer version tells the reader that
  // this extra list is present.
  if (!options.empty()) {
    AppendLE32(file, 0);  // an empty web list
    AppendLE32(file, Narrow<uint32_t>(options.size()));
    Append(file, options);
    trailer.version = package::kOptionsListVersion;
  }
  trailer.agent_mode = 1;
  AppendTrailer(file, trailer);
  return std::string(file.begin(), file.end());
}

std::string InformFile(const std::string& token, const std::string& body) {
  // Seeded apart from AgentPackage but just as fixed, so an INFORM file is identical from run to
  // run.
  std::mt19937 random(9);
  return "|" + EncodeHeaderFieldRandom(token, random) + "|2|3|" + body;
}

std::string SignedRelease(std::string_view text, const pack::PrivateKey& key) {
  // The signature covers the signed form of the text, and the trailer names the key by the SHA-256
  // of its public half.
  const std::string signed_text = release::SignedText(text);
  const auto signature =
      pack::SignMessage(key, {reinterpret_cast<const uint8_t*>(signed_text.data()), signed_text.size()});
  const release::Sha256Digest fingerprint = pack::Sha256(key.public_key);
  return signed_text + release::SignatureTrailer(release::Hex(fingerprint), *signature);
}

const ReleaseKeyPairs& ReleaseKeyPairs::Get() {
  // Made on the first call and shared by every later call, so tests in one program agree on the
  // keys.
  static const ReleaseKeyPairs pairs{*pack::GenerateKeyPair(), *pack::GenerateKeyPair(),
                                     *pack::GenerateKeyPair()};
  return pairs;
}

std::string ReleaseKeysOption(std::initializer_list<const pack::PrivateKey*> keys) {
  std::vector<release::RawKey> raw;
  // Only the public halves go into the option; the private keys stay with the tests that sign.
  for (const pack::PrivateKey* key : keys) raw.push_back(key->public_key);
  return release::FormatReleaseKeys(raw);
}

}  // namespace fixture
