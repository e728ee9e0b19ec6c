// Signed releases with OpenSSL 3's libcrypto (EVP and parameter builders:
// no deprecated low-level key calls).
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <cstdio>
#include <memory>

#include "file_io.h"
#include "release_crypto.h"

namespace pack {
namespace {

// Adapts an OpenSSL free function into a unique_ptr deleter, so each object below is released on
// every return path.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using MdContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
using EcdsaSignature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG_free>>;

constexpr char kCurveName[] = SN_X9_62_prime256v1;
// The uncompressed point: 04 || X || Y.
constexpr size_t kPointSize = 1 + release::kRawKeySize;
// SEC 1 prefix byte for an uncompressed point; OpenSSL's PUB_KEY parameter carries it before X ||
// Y.
constexpr uint8_t kUncompressedPoint = 0x04;
// Size of the heap buffer that Sha256OfFile reads the file through, one chunk at a time.
constexpr size_t kFileBuffer = 64 * 1024;

// An EC key from its raw parts: the public point alone, or with the scalar.
PKey MakeKey(const release::RawKey& public_key, const uint8_t* scalar) {
  // Only the first byte is set to the prefix and the rest starts at zero. X || Y is then copied in
  // after the prefix.
  uint8_t point[kPointSize] = {kUncompressedPoint};
  std::copy(public_key.begin(), public_key.end(), point + 1);
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  // Reads the scalar as big-endian bytes. The check `scalar && !private_number` tells a failed
  // conversion apart from the null that a public-only key is meant to have.
  BigNum private_number(scalar ? BN_bin2bn(scalar, kPrivateScalarSize, nullptr) : nullptr);
  if (!builder || (scalar && !private_number) ||
      !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) ||
      (scalar && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, private_number.get())))
    return nullptr;
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  // The selection asks for a key pair when a scalar is given and for a public key otherwise. Any
  // failure returns null, and callers treat null as an invalid key.
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &key, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <=
          0)
    return nullptr;
  return PKey(key);
}

}  // namespace

// This is a one-shot digest. Its return value is not checked, so a failure leaves the zero-filled
// digest in place.
release::Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  release::Sha256Digest digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

Result<release::Sha256Digest> Sha256OfFile(const std::filesystem::path& path) {
  File file = OpenFile(path, "rb");
  if (!file) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  MdContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    return InputError("SHA-256 is not available");
  std::unique_ptr<char[]> buffer(new char[kFileBuffer]);
  size_t n = 0;
  // The loop ends when fread returns 0, at end of file or on a read error. The ferror check below
  // tells those two cases apart.
  while ((n = std::fread(buffer.get(), 1, kFileBuffer, file.get())) > 0)
    EVP_DigestUpdate(context.get(), buffer.get(), n);
  if (std::ferror(file.get())) return InputError("cannot read " + ShownPath(path) + ": " + LastErrorReason());
  release::Sha256Digest digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &size);
  return digest;
}

Result<PrivateKey> GenerateKeyPair() {
  // Makes a P-256 key pair from OpenSSL's default random source.
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurveName));
  PrivateKey pair;
  uint8_t point[kPointSize] = {};
  size_t point_size = 0;
  BIGNUM* scalar = nullptr;
  // The public key must come back as exactly prefix + X || Y in uncompressed form, or the slicing
  // below would misread it.
  if (!key ||
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &point_size) !=
          1 ||
      point_size != kPointSize || point[0] != kUncompressedPoint ||
      EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1)
    return InputError("OpenSSL could not make an ECDSA P-256 key");
  // EVP_PKEY_get_bn_param allocates a BIGNUM that the caller owns. It is wrapped here so that it
  // is freed on both returns below.
  BigNum owned(scalar);
  // BN_bn2binpad left-pads with zeros to the fixed scalar size and returns -1 if the number does
  // not fit. So a scalar with a leading zero byte still fills all of its bytes.
  if (BN_bn2binpad(scalar, pair.scalar.data(), kPrivateScalarSize) != static_cast<int>(kPrivateScalarSize))
    return InputError("OpenSSL could not make an ECDSA P-256 key");
  std::copy(point + 1, point + kPointSize, pair.public_key.begin());
  return pair;
}

Result<release::Signature> SignMessage(const PrivateKey& key, std::span<const uint8_t> message) {
  PKey pkey = MakeKey(key.public_key, key.scalar.data());
  MdContext context(EVP_MD_CTX_new());
  if (!pkey || !context) return InputError("the key is no valid ECDSA P-256 key pair");
  // EVP_DigestSign is called twice: first with a null output to learn the largest DER size, then
  // to hash with SHA-256 and sign. The second call sets der_size to the real length.
  size_t der_size = 0;
  if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &der_size, message.data(), message.size()) != 1)
    return InputError("OpenSSL could not sign");
  std::unique_ptr<uint8_t[]> der(new uint8_t[der_size]);
  if (EVP_DigestSign(context.get(), der.get(), &der_size, message.data(), message.size()) != 1)
    return InputError("OpenSSL could not sign");
  const uint8_t* cursor = der.get();
  // OpenSSL signs in DER form. The DER is parsed back into r and s so they can be stored as raw
  // fixed-size halves.
  EcdsaSignature parsed(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_size)));
  if (!parsed) return InputError("OpenSSL could not sign");
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(parsed.get(), &r, &s);
  release::Signature signature{};
  constexpr int kHalf = release::kSignatureSize / 2;
  // DER strips leading zero bytes from r and s, so the padding restores them. For example, an r
  // with 31 significant bytes gets one zero in front and fills its 32-byte half.
  if (BN_bn2binpad(r, signature.data(), kHalf) != kHalf ||
      BN_bn2binpad(s, signature.data() + kHalf, kHalf) != kHalf)
    return InputError("OpenSSL could not sign");
  return signature;
}

bool VerifyMessage(const release::RawKey& key, std::span<const uint8_t> message,
                   const release::Signature& signature) {
  constexpr int kHalf = release::kSignatureSize / 2;
  PKey pkey = MakeKey(key, nullptr);
  EcdsaSignature parsed(ECDSA_SIG_new());
  // The raw halves become BIGNUMs. ECDSA_SIG_set0 takes ownership of them only when it succeeds,
  // so they are freed by hand only on the failure path.
  BIGNUM* r = BN_bin2bn(signature.data(), kHalf, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + kHalf, kHalf, nullptr);
  if (!pkey || !parsed || !r || !s || ECDSA_SIG_set0(parsed.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  unsigned char* der = nullptr;
  // EVP_DigestVerify expects a DER signature, so r and s are encoded again. i2d allocates the
  // buffer because der starts as null, and OPENSSL_free releases it.
  const int der_size = i2d_ECDSA_SIG(parsed.get(), &der);
  MdContext context(EVP_MD_CTX_new());
  // The result is true only when every step returns 1. A bad signature (0) and an error (negative)
  // both give false.
  const bool valid = der_size > 0 && context &&
                     EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) == 1 &&
                     EVP_DigestVerify(context.get(), der, static_cast<size_t>(der_size), message.data(),
                                      message.size()) == 1;
  OPENSSL_free(der);
  return valid;
}

}  // namespace pack
