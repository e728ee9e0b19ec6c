// Small agent packages for host tests of the agent: a fake stub image with
// an agent list whose product token is scrambled as the builder stores it,
// and the agent's files it fetches (an INFORM notice, a signed text).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "key_files.h"

namespace fixture {

inline constexpr char kFixtureUpdateUrl[] = "http://updates.test/app";

// The package of an agent (or of its update file) whose agent list carries
// `token`; with `options` (a "|Key=Value|..." list) it is a package of
// header lists 3 and 4.
std::string AgentPackage(const std::string& token, const std::string& options = "");

// An INFORM file of `token` with its notice.
std::string InformFile(const std::string& token, const std::string& body);

// `text` in the signed form `publish` writes, signed with `key`.
std::string SignedRelease(std::string_view text, const pack::PrivateKey& key);

// Three key pairs for the tests of signed releases, made once per program.
struct ReleaseKeyPairs {
  pack::PrivateKey a, b, c;
  static const ReleaseKeyPairs& Get();
};
// The value of the ReleaseKeys option for the public halves of `keys`.
std::string ReleaseKeysOption(std::initializer_list<const pack::PrivateKey*> keys);

}  // namespace fixture
