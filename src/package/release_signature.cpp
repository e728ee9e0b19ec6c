// Formatting and parsing the signed forms; the rules are strict, so that a
// file is signed in exactly one way and an altered one never passes as
// well-formed.
#include "package/release_signature.h"

namespace release {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSectionLine = "[Signature]\r\n";
constexpr std::string_view kKeyPrefix = "Key=";
constexpr std::string_view kSignaturePrefix = "ECDSA=";
// Each byte is two hex digits: 64 for the fingerprint, 128 for the signature.
constexpr size_t kFingerprintHexSize = 2 * kSha256Size;
constexpr size_t kSignatureHexSize = 2 * kSignatureSize;
// "\r\n[Signature]\r\nKey=" 64 hex "\r\nECDSA=" 128 hex "\r\n": the line end
// before the section belongs to the signed bytes.
constexpr size_t kTrailerSize = kSectionLine.size() + kKeyPrefix.size() + kFingerprintHexSize +
                                kLineEnd.size() + kSignaturePrefix.size() + kSignatureHexSize +
                                kLineEnd.size();

// Gives -1 for any character that is no hex digit, which ParseHex treats as failure; both letter
// cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a line (without its line end) starts a [Signature] section: the
// name compared ignoring ASCII case, blanks around it and the brackets
// trimmed.
bool StartsSignatureSection(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  // After the trimming, "  [ SIGNATURE ]\r" still qualifies, while anything outside the brackets,
  // such as "[Signature] x", does not.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  std::string_view name = line.substr(1, line.size() - 2);
  while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  constexpr std::string_view kName = "signature";
  if (name.size() != kName.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (LowerAscii(name[i]) != kName[i]) return false;
  return true;
}

// Scans every '\n'-separated line, so a looser spelling of the section anywhere in the signed
// bytes is found.
bool HasSignatureSection(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    if (StartsSignatureSection(text.substr(start, stop - start))) return true;
    start = stop + 1;
  }
  return false;
}

// Takes `prefix`, `size` hex digits and a line end from the front of `rest`.
template <size_t N>
bool TakeHexLine(std::string_view& rest, std::string_view prefix, std::array<uint8_t, N>& out) {
  if (!rest.starts_with(prefix)) return false;
  rest.remove_prefix(prefix.size());
  // When fewer than 2*N characters remain, substr gives a shorter view and ParseHex refuses its
  // length, so the remove_prefix below never runs past the end.
  const auto bytes = ParseHex(rest.substr(0, 2 * N), N);
  if (!bytes) return false;
  for (size_t i = 0; i < N; ++i) out[i] = (*bytes)[i];
  rest.remove_prefix(2 * N);
  if (!rest.starts_with(kLineEnd)) return false;
  rest.remove_prefix(kLineEnd.size());
  return true;
}

}  // namespace

std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (uint8_t b : bytes) {
    // The high nibble comes first, so byte 0x3A gives "3a".
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 0x0F];
  }
  return text;
}

std::optional<std::vector<uint8_t>> ParseHex(std::string_view hex, size_t size) {
  // The length is checked before any digit, so 63 digits for 32 bytes fail at once.
  if (hex.size() != 2 * size) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return bytes;
}

std::string Fingerprint(const RawKey& key, Sha256Function sha256) { return Hex(sha256(key)); }

SignedFile SplitSignedFile(std::string_view content) {
  SignedFile file;
  // The trailer is found from the end only: a file whose last section is
  // not [Signature] is unsigned, whatever it holds before.
  const size_t section = content.rfind(kSectionLine);
  // No exact section line anywhere: kUnsigned, with empty signed bytes.
  if (section == std::string_view::npos) return file;
  // From here on any mismatch leaves the file kBad, not kUnsigned, because a trailer was begun.
  file.form = SignedForm::kBad;
  std::string_view rest = content.substr(section + kSectionLine.size());
  // The trailer must run exactly to the end, 13 + 4 + 64 + 2 + 6 + 128 + 2 = 219 bytes, and a CRLF
  // must come right before it.
  if (content.size() - section != kTrailerSize || section < kLineEnd.size() ||
      content.substr(section - kLineEnd.size(), kLineEnd.size()) != kLineEnd)
    return file;
  if (!TakeHexLine(rest, kKeyPrefix, file.key_fingerprint) ||
      !TakeHexLine(rest, kSignaturePrefix, file.signature) || !rest.empty())
    return file;
  file.signed_bytes = content.substr(0, section);
  // A second section inside the signed part would let the file be read two ways, so it makes the
  // whole file kBad.
  if (HasSignatureSection(file.signed_bytes)) return file;
  file.form = SignedForm::kSigned;
  return file;
}

std::string SignedText(std::string_view text) {
  std::string signed_text(text);
  // Empty text becomes just "\r\n".
  if (!signed_text.ends_with(kLineEnd)) signed_text += kLineEnd;
  return signed_text;
}

// Writes the fields in the order and spelling SplitSignedFile demands; `fingerprint_hex` is
// inserted as given, so it must be 64 hex digits for the result to split as signed.
std::string SignatureTrailer(std::string_view fingerprint_hex, const Signature& signature) {
  std::string trailer(kSectionLine);
  trailer += kKeyPrefix;
  trailer += fingerprint_hex;
  trailer += kLineEnd;
  trailer += kSignaturePrefix;
  trailer += Hex(signature);
  trailer += kLineEnd;
  return trailer;
}

std::string FormatReleaseKeys(std::span<const RawKey> keys) {
  std::string value;
  for (const RawKey& key : keys) {
    // Commas go only between keys; an empty list gives an empty string, which ParseReleaseKeys
    // refuses.
    if (!value.empty()) value += ',';
    value += Hex(key);
  }
  return value;
}

std::optional<std::vector<RawKey>> ParseReleaseKeys(std::string_view value) {
  std::vector<RawKey> keys;
  size_t start = 0;
  while (true) {
    const size_t comma = value.find(',', start);
    // Each item runs to the next comma or to the end; an empty item, from a leading, trailing or
    // doubled comma, fails ParseHex.
    const std::string_view item =
        value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
    const auto bytes = ParseHex(item, kRawKeySize);
    // The count is checked before adding, so a ninth key makes the whole value damaged.
    if (!bytes || keys.size() == kMaxReleaseKeys) return std::nullopt;
    RawKey key{};
    for (size_t i = 0; i < kRawKeySize; ++i) key[i] = (*bytes)[i];
    keys.push_back(key);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return keys;
}

}  // namespace release
