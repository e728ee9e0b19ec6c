// The signed form of the files a publisher's release travels in (the INFO
// and INFORM files), the release keys an agent's package carries, and the
// options that carry them. Pure: the builder writes these forms and the
// agent and web setup read them, so both sides share one definition; the
// hashing and the signature arithmetic come from the platform (OpenSSL or
// CNG) through the caller.
//
// A signed file ends with exactly
//   "[Signature]\r\nKey=" <64 hex: the key's fingerprint> "\r\nECDSA=" <128 hex: r || s> "\r\n"
// after a line end; the signed bytes are everything before the "[".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace release {

// The 64 bytes X || Y (big-endian) of a P-256 public key.
inline constexpr size_t kRawKeySize = 64;
// r || s of an ECDSA P-256 signature, 32 bytes each, big-endian.
inline constexpr size_t kSignatureSize = 64;
inline constexpr size_t kSha256Size = 32;
// An agent's package carries at most this many release keys; a longer list
// is refused as damaged.
inline constexpr size_t kMaxReleaseKeys = 8;

using RawKey = std::array<uint8_t, kRawKeySize>;
using Signature = std::array<uint8_t, kSignatureSize>;
using Sha256Digest = std::array<uint8_t, kSha256Size>;
// SHA-256 of a byte run, from the platform.
using Sha256Function = Sha256Digest (*)(std::span<const uint8_t> bytes);

// The options (header list 4) of signed releases.
inline constexpr std::string_view kReleaseKeysOption = "ReleaseKeys";
inline constexpr std::string_view kFullSetupHashOption = "FullSetupSHA256";
// The INFO file's keys.
inline constexpr std::string_view kUpdateHashKey = "SHA256OfUpdateFile";
inline constexpr std::string_view kInformHashKey = "SHA256OfInformFile";
inline constexpr std::string_view kExpiresKey = "Expires";

// Lowercase hex of the bytes.
std::string Hex(std::span<const uint8_t> bytes);
// The bytes of exactly `size` bytes' worth of hex digits (either case);
// nullopt for another length or a character that is no hex digit.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view hex, size_t size);

// The key's fingerprint: SHA-256 of its 64 raw bytes, as 64 lowercase hex.
std::string Fingerprint(const RawKey& key, Sha256Function sha256);

enum class SignedForm {
  kSigned,    // a well-formed trailer and nothing suspicious before it
  kUnsigned,  // no trailer at the end
  kBad,       // a trailer that is not exactly the form, or a [Signature] section in the signed part
};

struct SignedFile {
  SignedForm form = SignedForm::kUnsigned;
  std::string_view signed_bytes;  // of the content given, valid while it lives
  Sha256Digest key_fingerprint{};
  Signature signature{};
};

// Splits a file into its signed bytes, the key's fingerprint and the
// signature, looking only at its end for the trailer.
SignedFile SplitSignedFile(std::string_view content);

// The trailer for a text: a line end first when the text does not end with
// one, then the [Signature] section. Signed bytes are the text with that
// line end.
std::string SignedText(std::string_view text);
std::string SignatureTrailer(std::string_view fingerprint_hex, const Signature& signature);

// The value of the ReleaseKeys option: the raw keys in lowercase hex,
// comma-separated, no blanks.
std::string FormatReleaseKeys(std::span<const RawKey> keys);
// The keys of a ReleaseKeys value; nullopt when it is damaged (not 1 to 8
// keys of 128 hex digits each, separated by single commas).
std::optional<std::vector<RawKey>> ParseReleaseKeys(std::string_view value);

}  // namespace release
