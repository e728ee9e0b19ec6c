// CNG through bcrypt.dll, bound by name from the system folder: the stub
// imports nothing that a folder of downloads could plant.
#include "package/release_crypto_win32.h"

#include <cstring>
#include <memory>

#include "util/narrow.h"
#include "util/system_library.h"
#include "util/win32_handle.h"

namespace release {
namespace {

constexpr char kLibrary[] = "bcrypt.dll";
// Files are hashed in pieces of this size.
constexpr size_t kFileBuffer = 1 << 20;
// Each P-256 coordinate is half of the 64-byte raw key, 32 bytes, the size the key blob header
// names.
constexpr ULONG kCoordinateSize = kRawKeySize / 2;

// NTSTATUS codes of zero and above count as success, negative ones as failure.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// Every caller checks the looked-up function for null before calling it and treats null as
// failure.
template <typename Function>
Function Bound(const char* name) {
  return LoadProcAs<Function>(kLibrary, name);
}

// A running SHA-256.
class Sha256Hash {
 public:
  // provider_ is declared before handle_, so the algorithm provider is opened before the hash is
  // created on it; any failure leaves handle_ null, and Add and Finish then report failure.
  Sha256Hash() : provider_(BCRYPT_SHA256_ALGORITHM) {
    const auto create = Bound<decltype(&::BCryptCreateHash)>("BCryptCreateHash");
    if (!provider_.Get() || !create ||
        !Succeeded(create(provider_.Get(), &handle_, nullptr, 0, nullptr, 0, 0)))
      handle_ = nullptr;
  }
  ~Sha256Hash() {
    if (!handle_) return;
    if (const auto destroy = Bound<decltype(&::BCryptDestroyHash)>("BCryptDestroyHash")) destroy(handle_);
  }
  Sha256Hash(const Sha256Hash&) = delete;
  Sha256Hash& operator=(const Sha256Hash&) = delete;

  bool Add(const uint8_t* data, size_t size) {
    const auto add = Bound<decltype(&::BCryptHashData)>("BCryptHashData");
    return handle_ && add && Succeeded(add(handle_, const_cast<PUCHAR>(data), Narrow<ULONG>(size), 0));
  }
  std::optional<Sha256Digest> Finish() {
    const auto finish = Bound<decltype(&::BCryptFinishHash)>("BCryptFinishHash");
    Sha256Digest digest{};
    if (!handle_ || !finish || !Succeeded(finish(handle_, digest.data(), Narrow<ULONG>(digest.size()), 0)))
      return std::nullopt;
    return digest;
  }

 private:
  CngProvider provider_;
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

CngProvider::CngProvider(LPCWSTR name) {
  const auto open = Bound<decltype(&::BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider");
  if (!open || !Succeeded(open(&handle_, name, nullptr, 0))) handle_ = nullptr;
}

CngProvider::~CngProvider() {
  if (!handle_) return;
  if (const auto close = Bound<decltype(&::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider"))
    close(handle_, 0);
}

std::optional<Sha256Digest> SystemSha256(std::span<const uint8_t> bytes) {
  Sha256Hash hash;
  if (!hash.Add(bytes.data(), bytes.size())) return std::nullopt;
  return hash.Finish();
}

std::optional<Sha256Digest> SystemSha256OfFile(const std::string& path) {
  const FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  // Sharing is read-only, so no other process can open the file for writing while it is hashed.
  if (!file) return std::nullopt;
  Sha256Hash hash;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kFileBuffer]);
  DWORD read = 0;
  // Reads 1 MiB pieces until ReadFile reports zero bytes, the end of the file; an empty file gives
  // the hash of no bytes, and a read error gives nullopt.
  do {
    if (!::ReadFile(file.Get(), buffer.get(), Narrow<DWORD>(kFileBuffer), &read, nullptr))
      return std::nullopt;
    if (read > 0 && !hash.Add(buffer.get(), read)) return std::nullopt;
  } while (read > 0);
  return hash.Finish();
}

bool SystemVerify(const RawKey& key, const Sha256Digest& digest, const Signature& signature) {
  const auto import = Bound<decltype(&::BCryptImportKeyPair)>("BCryptImportKeyPair");
  const auto verify = Bound<decltype(&::BCryptVerifySignature)>("BCryptVerifySignature");
  const auto destroy = Bound<decltype(&::BCryptDestroyKey)>("BCryptDestroyKey");
  const CngProvider provider(BCRYPT_ECDSA_P256_ALGORITHM);
  // Any part of CNG that cannot be had makes the signature count as not valid.
  if (!provider.Get() || !import || !verify || !destroy) return false;
  // The public key blob: its header, then X and Y.
  UCHAR blob[sizeof(BCRYPT_ECCKEY_BLOB) + kRawKeySize] = {};
  // The header holds the public P-256 magic and the coordinate size 32; the blob then continues
  // with the 64 key bytes X || Y.
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateSize};
  std::memcpy(blob, &header, sizeof header);
  std::memcpy(blob + sizeof header, key.data(), key.size());
  BCRYPT_KEY_HANDLE handle = nullptr;
  if (!Succeeded(import(provider.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle, blob, sizeof blob, 0)))
    return false;
  // The verify call takes non-const pointers, so it is handed copies of the digest and the
  // signature.
  Sha256Digest hashed = digest;
  Signature copy = signature;
  const bool valid = Succeeded(verify(handle, nullptr, hashed.data(), Narrow<ULONG>(hashed.size()),
                                      copy.data(), Narrow<ULONG>(copy.size()), 0));
  // The key is destroyed on both outcomes; a failed import returns earlier with no key to destroy.
  destroy(handle);
  return valid;
}

}  // namespace release
