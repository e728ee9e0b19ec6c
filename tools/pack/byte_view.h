// Little-endian access to a byte buffer for the parsers of untrusted files
// (the stub's PE image, icon files): every read is checked against the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/narrow.h"

namespace pack {

using Bytes = std::vector<uint8_t>;

class ByteView {
 public:
  explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  // True when `count` bytes from `offset` lie inside the buffer; 64-bit so
  // that offset + count cannot wrap.
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  // Reads that fail outside the buffer.
  bool U8(uint64_t offset, uint8_t& value) const;
  bool U16(uint64_t offset, uint16_t& value) const;
  bool U32(uint64_t offset, uint32_t& value) const;
  std::span<const uint8_t> Slice(uint64_t offset, uint64_t count) const {
    return bytes_.subspan(Narrow<size_t>(offset), Narrow<size_t>(count));
  }

 private:
  std::span<const uint8_t> bytes_;
};

void AppendLE16(Bytes& out, uint16_t value);
void AppendLE32(Bytes& out, uint32_t value);
void PutLE16(Bytes& out, size_t offset, uint16_t value);
void PutLE32(Bytes& out, size_t offset, uint32_t value);
// Zero bytes up to the next multiple of `alignment`.
void PadTo(Bytes& out, size_t alignment);
inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace pack
