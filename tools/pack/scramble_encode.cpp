// Encoders for the scrambled texts the stub decodes: the exact inverse of the
// stub's decoders, so any field written here passes the stub's checksum test.
#include "scramble_encode.h"

#include <stdexcept>
#include <vector>

namespace {

// Every scrambled text starts with this marker, followed by one key byte and then the masked text.
constexpr std::string_view kScrambleMarker = "Scrambled=01";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
// Added to each hex digit character of a header field, so the stored characters are shifted away
// from 0-9 and A-F.
constexpr uint8_t kFieldShift = 50;

std::string RandomBytes(size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(byte(random));
  }
  return bytes;
}

}  // namespace

std::string EncodeScrambledText(std::string_view plain, int key) {
  // The key must lie in 33..122, the printable ASCII range it covers, so the key byte written
  // after the marker is printable.
  if (key < 33 || key > 122) {
    throw std::invalid_argument("scramble key outside 33..122");
  }
  std::string out(kScrambleMarker);
  out.push_back(static_cast<char>(key));
  for (size_t i = 0; i < plain.size(); ++i) {
    // Positions count from 1, and only the low byte of the mask is used. For example, with key 40,
    // position 1 XORs with 41, and position 2 XORs with the low byte of 2-40, which is 0xDA.
    const size_t position = i + 1;
    // Odd positions add the key, even ones subtract it.
    const uint64_t mask =
        position % 2 == 1 ? position + static_cast<uint64_t>(key) : position - static_cast<uint64_t>(key);
    out.push_back(static_cast<char>(static_cast<uint8_t>(plain[i]) ^ static_cast<uint8_t>(mask)));
  }
  return out;
}

std::string EncodeHeaderField(std::string_view payload, uint8_t key_a, uint8_t key_b,
                              std::string_view lead_filler, std::string_view tail_filler) {
  // The lead length has to fit in one byte, and so does the tail length plus one, which caps the
  // tail at 254.
  if (lead_filler.size() > 255 || tail_filler.size() > 254) {
    throw std::invalid_argument("header field filler too long");
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(payload.size() + lead_filler.size() + tail_filler.size() + 5);
  // The field's layout is key_a, lead length, tail length + 1, lead filler, payload, tail filler,
  // checksum, key_b.
  bytes.push_back(key_a);
  bytes.push_back(static_cast<uint8_t>(lead_filler.size()));
  bytes.push_back(static_cast<uint8_t>(tail_filler.size() + 1));
  bytes.insert(bytes.end(), lead_filler.begin(), lead_filler.end());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), tail_filler.begin(), tail_filler.end());
  bytes.push_back(0);  // checksum, set below
  bytes.push_back(key_b);

  const size_t n = bytes.size();
  const uint8_t key = key_a ^ key_b;
  // Every byte between the two keys, the zero checksum slot included, is XORed with key_a ^ key_b.
  // The keys themselves stay in clear.
  for (size_t i = 1; i + 1 < n; ++i) {
    bytes[i] ^= key;
  }
  // The checksum covers the stored (masked) bytes, keys included.
  uint8_t sum = 0;
  // The checksum is the sum, mod 256, of every stored byte except its own slot. For example, bytes
  // summing to 300 give 44.
  for (size_t i = 0; i < n; ++i) {
    if (i != n - 2) {
      sum = static_cast<uint8_t>(sum + bytes[i]);
    }
  }
  bytes[n - 2] = sum;

  std::string stored;
  stored.reserve(2 * n);
  for (uint8_t b : bytes) {
    // Each byte becomes two characters, high nibble first, so the stored field is twice the byte
    // count.
    stored.push_back(static_cast<char>(kHexDigits[b >> 4] + kFieldShift));
    stored.push_back(static_cast<char>(kHexDigits[b & 0x0F] + kFieldShift));
  }
  return stored;
}

std::string EncodeHeaderFieldRandom(std::string_view payload, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  // The lead filler is 1..8 random bytes, and the tail filler is 0..7 bytes because one is
  // subtracted from a 1..8 draw.
  std::uniform_int_distribution<int> length(1, 8);
  const auto key_a = static_cast<uint8_t>(byte(random));
  const auto key_b = static_cast<uint8_t>(byte(random));
  const std::string lead = RandomBytes(static_cast<size_t>(length(random)), random);
  const std::string tail = RandomBytes(static_cast<size_t>(length(random) - 1), random);
  return EncodeHeaderField(payload, key_a, key_b, lead, tail);
}
