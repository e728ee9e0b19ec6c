// PEM and the DER of P-256 keys. Written from fixed templates (the only
// curve and form we make); read with the DER reader, so that a key written
// by OpenSSL (with or without the optional fields) reads as well.
#include "key_files.h"

#include <optional>
#include <span>

#include "der_reader.h"

namespace pack {
namespace {

constexpr std::string_view kPrivateLabel = "PRIVATE KEY";
constexpr std::string_view kPublicLabel = "PUBLIC KEY";
constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// PEM lines carry 64 characters.
constexpr size_t kPemLineSize = 64;
// An uncompressed point starts with this byte.
constexpr uint8_t kUncompressedPoint = 0x04;
// Object identifiers: id-ecPublicKey and prime256v1.
constexpr std::string_view kEcPublicKeyOid = "1.2.840.10045.2.1";
constexpr std::string_view kP256Oid = "1.2.840.10045.3.1.7";

// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING 00 04 ...
constexpr uint8_t kPublicKeyPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                        0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                        0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, kUncompressedPoint};
// PKCS#8: SEQUENCE { 0, the algorithm, OCTET STRING { ECPrivateKey:
// SEQUENCE { 1, OCTET STRING d, [1] BIT STRING 00 04 X Y } } }.
constexpr uint8_t kPrivateKeyPrefix[] = {0x30, 0x81, 0x87, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06,
                                         0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06,
                                         0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07,
                                         0x04, 0x6d, 0x30, 0x6b, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr uint8_t kPrivateKeyMiddle[] = {0xa1, 0x44, 0x03, 0x42, 0x00, kUncompressedPoint};

std::string Pem(std::string_view label, const std::string& der) {
  const std::string text = Base64(der);
  std::string pem = "-----BEGIN " + std::string(label) + "-----\n";
  for (size_t i = 0; i < text.size(); i += kPemLineSize) pem += text.substr(i, kPemLineSize) + "\n";
  return pem + "-----END " + std::string(label) + "-----\n";
}

template <size_t N>
void Append(std::string& out, const uint8_t (&bytes)[N]) {
  out.append(reinterpret_cast<const char*>(bytes), N);
}
template <size_t N>
void Append(std::string& out, const std::array<uint8_t, N>& bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), N);
}

// The DER between the armour lines of `label`; nullopt without them.
std::optional<std::string> PemBody(std::string_view text, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  const size_t first = text.find(begin);
  if (first == std::string_view::npos) return std::nullopt;
  const size_t last = text.find(end, first + begin.size());
  if (last == std::string_view::npos) return std::nullopt;
  return FromBase64(text.substr(first + begin.size(), last - first - begin.size()));
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The algorithm identifier must be EC on P-256.
bool IsP256(const std::optional<DerElement>& algorithm) {
  if (!algorithm) return false;
  DerReader ids(algorithm->content);
  const auto kind = ids.Next(der_tag::kObjectId);
  const auto curve = ids.Next(der_tag::kObjectId);
  return kind && curve && ObjectIdText(kind->content) == kEcPublicKeyOid &&
         ObjectIdText(curve->content) == kP256Oid;
}

// An uncompressed point in a BIT STRING: 00 04 X Y.
bool TakePoint(const std::optional<DerElement>& bits, release::RawKey& key) {
  if (!bits || bits->content.size() != 2 + key.size() || bits->content[0] != 0 ||
      bits->content[1] != kUncompressedPoint)
    return false;
  std::copy(bits->content.begin() + 2, bits->content.end(), key.begin());
  return true;
}

bool ParsePublicDer(std::span<const uint8_t> der, release::RawKey& key) {
  DerReader outer(der);
  const auto info = outer.Next(der_tag::kSequence);
  if (!info || !outer.AtEnd()) return false;
  DerReader fields(info->content);
  return IsP256(fields.Next(der_tag::kSequence)) && TakePoint(fields.Next(der_tag::kBitString), key) &&
         fields.AtEnd();
}

bool ParsePrivateDer(std::span<const uint8_t> der, PrivateKey& key) {
  DerReader outer(der);
  const auto info = outer.Next(der_tag::kSequence);
  if (!info || !outer.AtEnd()) return false;
  DerReader fields(info->content);
  const auto version = fields.Next(der_tag::kInteger);
  if (!version || !IsP256(fields.Next(der_tag::kSequence))) return false;
  const auto wrapped = fields.Next(der_tag::kOctetString);
  if (!wrapped) return false;
  DerReader inner_outer(wrapped->content);
  const auto ec_key = inner_outer.Next(der_tag::kSequence);
  if (!ec_key) return false;
  DerReader ec(ec_key->content);
  const auto ec_version = ec.Next(der_tag::kInteger);
  const auto scalar = ec.Next(der_tag::kOctetString);
  if (!ec_version || !scalar || scalar->content.size() != key.scalar.size()) return false;
  std::copy(scalar->content.begin(), scalar->content.end(), key.scalar.begin());
  ec.Next(der_tag::Context(0));  // the curve again, when written
  const auto public_field = ec.Next(der_tag::Context(1));
  if (!public_field) return false;
  DerReader point(public_field->content);
  return TakePoint(point.Next(der_tag::kBitString), key.public_key);
}

}  // namespace

std::string Base64(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) group = group << 8 | (j < n ? static_cast<uint8_t>(bytes[i + j]) : 0u);
    for (size_t j = 0; j < 4; ++j) text += j <= n ? kBase64Digits[(group >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const size_t value = kBase64Digits.find(c);
    if (value == std::string_view::npos || padding) return std::nullopt;
    group = group << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

std::string PrivateKeyPem(const PrivateKey& key) {
  std::string der;
  Append(der, kPrivateKeyPrefix);
  Append(der, key.scalar);
  Append(der, kPrivateKeyMiddle);
  Append(der, key.public_key);
  return Pem(kPrivateLabel, der);
}

std::string PublicKeyPem(const release::RawKey& key) {
  std::string der;
  Append(der, kPublicKeyPrefix);
  Append(der, key);
  return Pem(kPublicLabel, der);
}

Result<KeyFile> ParseKeyFile(std::string_view text, const std::string& name) {
  KeyFile file;
  if (const auto der = PemBody(text, kPrivateLabel)) {
    if (!ParsePrivateDer(Bytes(*der), file.key))
      return InputError(name +
                        " is no ECDSA P-256 private key with its public half (PKCS#8, as dunvex-pack keygen "
                        "writes it)");
    file.has_private = true;
    return file;
  }
  if (const auto der = PemBody(text, kPublicLabel)) {
    if (!ParsePublicDer(Bytes(*der), file.key.public_key))
      return InputError(name + " is no ECDSA P-256 public key");
    return file;
  }
  return InputError(name +
                    " holds no key: expected \"-----BEGIN PUBLIC KEY-----\" (NAME.pub) or "
                    "\"-----BEGIN PRIVATE KEY-----\" (NAME.key) from dunvex-pack keygen");
}

}  // namespace pack
