// Bounded DER reading.
#include "der_reader.h"

namespace pack {

std::optional<DerElement> DerReader::Next() {
  // rest_ is cleared before any check, so every failure leaves the reader at its end. It is set
  // past the element only on success.
  const std::span<const uint8_t> bytes = rest_;
  rest_ = {};
  // Single-byte tags only: certificates and signatures use no others.
  if (bytes.size() < 2 || (bytes[0] & 0x1F) == 0x1F) return std::nullopt;
  size_t header = 2;
  size_t length = bytes[1];
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    // A count of 0 is the indefinite form. Long form example: 0x82 0x01 0x00 gives count 2, length
    // 256 and header 4.
    if (count == 0 || count > 4 || bytes.size() < 2 + count) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | bytes[2 + i];
    header += count;
  }
  // Comparing against the bytes left after the header avoids overflow in header + length.
  if (length > bytes.size() - header) return std::nullopt;
  DerElement element;
  element.tag = bytes[0];
  element.content = bytes.subspan(header, length);
  element.whole = bytes.first(header + length);
  rest_ = bytes.subspan(header + length);
  return element;
}

std::optional<DerElement> DerReader::Next(uint8_t tag) {
  // Peeks at the tag without consuming anything on a mismatch or at the end.
  if (rest_.empty() || rest_[0] != tag) return std::nullopt;
  return Next();
}

std::string ObjectIdText(std::span<const uint8_t> content) {
  if (content.empty() || content.size() > 64) return "";
  std::string text;
  uint64_t arc = 0;
  bool first = true;
  for (size_t i = 0; i < content.size(); ++i) {
    // Bounding arc before the shift keeps the shifted value within 64 bits.
    if (arc > (uint64_t{1} << 56)) return "";
    arc = arc << 7 | (content[i] & 0x7Fu);
    if (content[i] & 0x80) {
      // A final byte with its continuation bit set leaves the arc unfinished.
      if (i + 1 == content.size()) return "";
      continue;
    }
    if (first) {
      // The first byte holds the first two arcs.
      const uint64_t top = arc < 80 ? arc / 40 : 2;
      text = std::to_string(top) + "." + std::to_string(arc - top * 40);
      first = false;
    } else {
      text += "." + std::to_string(arc);
    }
    arc = 0;
  }
  return text;
}

}  // namespace pack
