// SHA-256 and ECDSA P-256 verification through the system's provider (CNG,
// bcrypt.dll, loaded from the system folder on first use): what the stub
// needs to check a signed release or a hashed setup file. Nothing of the
// arithmetic is the stub's own.
#pragma once

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <optional>
#include <span>
#include <string>

#include "package/release_signature.h"

namespace release {

// A CNG algorithm provider (BCRYPT_SHA256_ALGORITHM,
// BCRYPT_ECDSA_P256_ALGORITHM ...), opened through bcrypt.dll from the
// system folder and closed with the object; Get() is null when it could not
// be opened.
class CngProvider {
 public:
  explicit CngProvider(LPCWSTR name);
  ~CngProvider();
  CngProvider(const CngProvider&) = delete;
  CngProvider& operator=(const CngProvider&) = delete;
  BCRYPT_ALG_HANDLE Get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// nullopt when the provider cannot be had (or the file cannot be read).
std::optional<Sha256Digest> SystemSha256(std::span<const uint8_t> bytes);
// Streams the file through a fixed buffer.
std::optional<Sha256Digest> SystemSha256OfFile(const std::string& path);
// True only when `signature` is the key's signature of `digest`.
bool SystemVerify(const RawKey& key, const Sha256Digest& digest, const Signature& signature);

}  // namespace release
