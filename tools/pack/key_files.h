// The files of a publisher's release keys (ECDSA P-256): NAME.key, the
// private key as PEM PKCS#8 ("BEGIN PRIVATE KEY"), and NAME.pub, the public
// key as PEM SubjectPublicKeyInfo ("BEGIN PUBLIC KEY"), the forms OpenSSL
// and other tools read. Pure: the key arithmetic lives in release_crypto.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pack_error.h"
#include "package/release_signature.h"

namespace pack {

inline constexpr size_t kPrivateScalarSize = 32;

struct PrivateKey {
  std::array<uint8_t, kPrivateScalarSize> scalar{};  // d, big-endian
  release::RawKey public_key{};                      // X || Y
};

std::string PrivateKeyPem(const PrivateKey& key);
std::string PublicKeyPem(const release::RawKey& key);

// What a key file holds: the private key (with its public half) or only a
// public key. `name` names the file in messages.
struct KeyFile {
  bool has_private = false;
  PrivateKey key;  // the public half only, unless has_private
};
Result<KeyFile> ParseKeyFile(std::string_view text, const std::string& name);

// Base64 of RFC 4648, as PEM uses it (exposed for the tests).
std::string Base64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace pack
