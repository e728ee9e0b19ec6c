// The key arithmetic of signed releases, from the platform: OpenSSL's
// libcrypto on Linux, CNG on Windows. ECDSA on P-256 over SHA-256, keys and
// signatures in their raw forms (release_signature.h).
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "key_files.h"
#include "pack_error.h"
#include "package/release_signature.h"

namespace pack {

release::Sha256Digest Sha256(std::span<const uint8_t> bytes);
inline release::Sha256Digest Sha256Of(std::string_view text) {
  return Sha256({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}
// SHA-256 of a file, read through a fixed buffer.
Result<release::Sha256Digest> Sha256OfFile(const std::filesystem::path& path);

// A new key pair from the system's random source.
Result<PrivateKey> GenerateKeyPair();

// The ECDSA signature (r || s) of SHA-256 of `message`.
Result<release::Signature> SignMessage(const PrivateKey& key, std::span<const uint8_t> message);

// Whether `signature` is the key's signature of `message` (for checking a
// signature right after making it, and for the tests).
bool VerifyMessage(const release::RawKey& key, std::span<const uint8_t> message,
                   const release::Signature& signature);

}  // namespace pack
