// Signed releases with Windows CNG (bcrypt.dll): the same operations the
// stub verifies with, so both sides use one provider on Windows.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <cstdio>
#include <memory>
#include <vector>

#include "file_io.h"
#include "release_crypto.h"

namespace pack {
namespace {

constexpr ULONG kKeyBits = 256;
constexpr size_t kFileBuffer = 64 * 1024;
constexpr size_t kCoordinate = release::kRawKeySize / 2;

bool Succeeded(NTSTATUS status) { return status >= 0; }

class Algorithm {
 public:
  explicit Algorithm(LPCWSTR name) {
    if (!Succeeded(BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0))) handle_ = nullptr;
  }
  ~Algorithm() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) BCryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

class Hash {
 public:
  explicit Hash(const Algorithm& algorithm) {
    if (!algorithm.get() ||
        !Succeeded(BCryptCreateHash(algorithm.get(), &handle_, nullptr, 0, nullptr, 0, 0)))
      handle_ = nullptr;
  }
  ~Hash() {
    if (handle_) BCryptDestroyHash(handle_);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  bool Add(const void* data, size_t size) {
    return handle_ && Succeeded(BCryptHashData(handle_, static_cast<PUCHAR>(const_cast<void*>(data)),
                                               static_cast<ULONG>(size), 0));
  }
  bool Finish(release::Sha256Digest& digest) {
    return handle_ &&
           Succeeded(BCryptFinishHash(handle_, digest.data(), static_cast<ULONG>(digest.size()), 0));
  }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

// A key blob: the header, X, Y and (for a private blob) d.
std::vector<UCHAR> KeyBlob(const release::RawKey& public_key, const uint8_t* scalar) {
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + public_key.size() + (scalar ? kPrivateScalarSize : 0));
  auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
  header->dwMagic = scalar ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header->cbKey = kCoordinate;
  UCHAR* parts = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
  std::copy(public_key.begin(), public_key.end(), parts);
  if (scalar) std::copy(scalar, scalar + kPrivateScalarSize, parts + public_key.size());
  return blob;
}

bool Import(const Algorithm& algorithm, const release::RawKey& public_key, const uint8_t* scalar, Key& key) {
  std::vector<UCHAR> blob = KeyBlob(public_key, scalar);
  return algorithm.get() &&
         Succeeded(BCryptImportKeyPair(algorithm.get(), nullptr,
                                       scalar ? BCRYPT_ECCPRIVATE_BLOB : BCRYPT_ECCPUBLIC_BLOB, key.out(),
                                       blob.data(), static_cast<ULONG>(blob.size()), 0));
}

}  // namespace

release::Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  Algorithm algorithm(BCRYPT_SHA256_ALGORITHM);
  Hash hash(algorithm);
  release::Sha256Digest digest{};
  if (!hash.Add(bytes.data(), bytes.size()) || !hash.Finish(digest)) digest.fill(0);
  return digest;
}

Result<release::Sha256Digest> Sha256OfFile(const std::filesystem::path& path) {
  File file = OpenFile(path, "rb");
  if (!file) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  Algorithm algorithm(BCRYPT_SHA256_ALGORITHM);
  Hash hash(algorithm);
  std::unique_ptr<char[]> buffer(new char[kFileBuffer]);
  size_t n = 0;
  while ((n = std::fread(buffer.get(), 1, kFileBuffer, file.get())) > 0)
    if (!hash.Add(buffer.get(), n)) return InputError("SHA-256 is not available");
  if (std::ferror(file.get())) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  release::Sha256Digest digest{};
  if (!hash.Finish(digest)) return InputError("SHA-256 is not available");
  return digest;
}

Result<PrivateKey> GenerateKeyPair() {
  Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  Key key;
  ULONG size = 0;
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + release::kRawKeySize + kPrivateScalarSize);
  if (!algorithm.get() || !Succeeded(BCryptGenerateKeyPair(algorithm.get(), key.out(), kKeyBits, 0)) ||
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
  Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  Key handle;
  if (!Import(algorithm, key.public_key, key.scalar.data(), handle))
    return InputError("the key is no valid ECDSA P-256 key pair");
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
  Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  Key handle;
  if (!Import(algorithm, key, nullptr, handle)) return false;
  release::Sha256Digest digest = Sha256(message);
  release::Signature copy = signature;
  return Succeeded(BCryptVerifySignature(handle.get(), nullptr, digest.data(),
                                         static_cast<ULONG>(digest.size()), copy.data(),
                                         static_cast<ULONG>(copy.size()), 0));
}

}  // namespace pack
