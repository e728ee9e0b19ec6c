// Checked little-endian reads and plain writes.
#include "byte_view.h"

namespace pack {

// Has() is checked first, so Narrow only ever sees an offset that lies inside the buffer and
// therefore fits in size_t.
bool ByteView::U8(uint64_t offset, uint8_t& value) const {
  if (!Has(offset, 1)) return false;
  value = bytes_[Narrow<size_t>(offset)];
  return true;
}

// The byte at the lower offset is the low byte: 0x34 followed by 0x12 reads as 0x1234.
bool ByteView::U16(uint64_t offset, uint16_t& value) const {
  if (!Has(offset, 2)) return false;
  const auto at = Narrow<size_t>(offset);
  value = static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  return true;
}

// Each byte is widened to uint32_t before shifting, so the shift by 24 into the top byte is done
// in unsigned arithmetic.
bool ByteView::U32(uint64_t offset, uint32_t& value) const {
  if (!Has(offset, 4)) return false;
  const auto at = Narrow<size_t>(offset);
  value = static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
          static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
  return true;
}

void AppendLE16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Writes the low half first, so 0x12345678 appends 78 56 34 12.
void AppendLE32(Bytes& out, uint32_t value) {
  AppendLE16(out, static_cast<uint16_t>(value));
  AppendLE16(out, static_cast<uint16_t>(value >> 16));
}

// Overwrites bytes in place with unchecked operator[], so offset + 1 must already be inside out;
// it never grows the buffer.
void PutLE16(Bytes& out, size_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLE32(Bytes& out, size_t offset, uint32_t value) {
  PutLE16(out, offset, static_cast<uint16_t>(value));
  PutLE16(out, offset + 2, static_cast<uint16_t>(value >> 16));
}

// Alignment must be nonzero, because it is used as a divisor. Padding a 13-byte buffer to 4
// appends 3 zero bytes; a buffer that is already aligned is left as it is.
void PadTo(Bytes& out, size_t alignment) {
  while (out.size() % alignment != 0) out.push_back(0);
}

}  // namespace pack
