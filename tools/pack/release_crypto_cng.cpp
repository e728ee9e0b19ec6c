// Signed releases with Windows CNG (bcrypt.dll): hashing and verifying are
// the stub's own (package/release_crypto_win32.h), so both sides use one
// provider and one piece of code on Windows; making keys and signing are the
// builder's.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <vector>

#include "file_io.h"
#include "package/release_crypto_win32.h"
#include "release_crypto.h"

namespace pack {
namespace {

constexpr ULONG kKeyBits = 256;
constexpr size_t kCoordinate = release::kRawKeySize / 2;

// An NTSTATUS is a success when it is not negative, so informational codes pass along with zero,
// and error codes, which are negative, fail.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// Owns one CNG key handle and destroys it when it goes out of scope, on every early return of the
// functions below. It cannot be copied, so the handle is destroyed only once.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) BCryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // CNG writes a new handle through this address. Fill it only while no handle is held, because
  // writing over a held handle would drop that handle without destroying it.
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// A key blob: the header, X, Y and (for a private blob) d.
std::vector<UCHAR> KeyBlob(const release::RawKey& public_key, const uint8_t* scalar) {
  // The blob holds the header, then X || Y, then d when a private key is wanted. Each coordinate
  // is cbKey bytes long, which is half of the raw key (32 bytes for a 64-byte X || Y).
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + public_key.size() + (scalar ? kPrivateScalarSize : 0));
  auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
  // The magic number must match the blob type that Import passes to BCryptImportKeyPair. A null
  // scalar means a public blob; otherwise the blob is private.
  header->dwMagic = scalar ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header->cbKey = kCoordinate;
  UCHAR* parts = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
  std::copy(public_key.begin(), public_key.end(), parts);
  if (scalar) std::copy(scalar, scalar + kPrivateScalarSize, parts + public_key.size());
  return blob;
}

// Passing a null scalar imports only the public point. The result is false when the provider
// failed to open or when CNG rejects the blob, for example for a point that is not on the curve.
bool Import(const release::CngProvider& algorithm, const release::RawKey& public_key, const uint8_t* scalar,
            Key& key) {
  std::vector<UCHAR> blob = KeyBlob(public_key, scalar);
  return algorithm.Get() &&
         Succeeded(BCryptImportKeyPair(algorithm.Get(), nullptr,
                                       scalar ? BCRYPT_ECCPRIVATE_BLOB : BCRYPT_ECCPUBLIC_BLOB, key.out(),
                                       blob.data(), static_cast<ULONG>(blob.size()), 0));
}

}  // namespace

// When the system hash returns nothing, this gives a zero-filled digest rather than an error.
release::Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  return release::SystemSha256(bytes).value_or(release::Sha256Digest{});
}

Result<release::Sha256Digest> Sha256OfFile(const std::filesystem::path& path) {
  // Directories and missing paths are turned away here with a plain message, before the system
  // reader runs and before any system error reason exists.
  if (!std::filesystem::is_regular_file(path)) return InputError("cannot read " + ShownPath(path));
  const std::optional<release::Sha256Digest> digest = release::SystemSha256OfFile(path.string());
  if (!digest) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  return *digest;
}

Result<PrivateKey> GenerateKeyPair() {
  release::CngProvider algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  Key key;
  ULONG size = 0;
  // The buffer is sized for exactly one private P-256 blob. The size check after export confirms
  // that the layout really is header, X || Y, d before the code slices it.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + release::kRawKeySize + kPrivateScalarSize);
  // A generated key must be finalized before it can be exported. Each step runs only if the one
  // before it succeeded.
  if (!algorithm.Get() || !Succeeded(BCryptGenerateKeyPair(algorithm.Get(), key.out(), kKeyBits, 0)) ||
      !Succeeded(BCryptFinalizeKeyPair(key.get(), 0)) ||
      !Succeeded(BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                 static_cast<ULONG>(blob.size()), &size, 0)) ||
      size != blob.size())
    return InputError("Windows could not make an ECDSA P-256 key");
  PrivateKey pair;
  const UCHAR* parts = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
  std::copy(parts, parts + release::kRawKeySize, pair.public_key.begin());
  std::copy(parts + release::kRawKeySize, parts + release::kRawKeySize + kPrivateScalarSize,
            pair.scalar.begin());
  return pair;
}

Result<release::Signature> SignMessage(const PrivateKey& key, std::span<const uint8_t> message) {
  release::CngProvider algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  Key handle;
  if (!Import(algorithm, key.public_key, key.scalar.data(), handle))
    return InputError("the key is no valid ECDSA P-256 key pair");
  // CNG signs a digest, not a message, so the message is hashed here first. BCryptSignHash writes
  // r || s in fixed-size halves, which is already the raw signature form.
  release::Sha256Digest digest = Sha256(message);
  release::Signature signature{};
  ULONG size = 0;
  if (!Succeeded(BCryptSignHash(handle.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                signature.data(), static_cast<ULONG>(signature.size()), &size, 0)) ||
      size != signature.size())
    return InputError("Windows could not sign");
  return signature;
}

bool VerifyMessage(const release::RawKey& key, std::span<const uint8_t> message,
                   const release::Signature& signature) {
  // Verification goes through the stub's own routine, so a check made right after signing behaves
  // exactly like the stub's check.
  return release::SystemVerify(key, Sha256(message), signature);
}

}  // namespace pack
