// Finding the Authenticode signature of a PE image.
#include "package/pe_certificate.h"

#include <array>

namespace package {
namespace {

// Only the first 4 KB are read for headers, so a PE header placed beyond them makes the file count
// as no image.
constexpr size_t kHeadSize = 4096;
// Index of the security entry in the data directory.
constexpr size_t kSecurityDirectory = 4;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kCertificateRevision2 = 0x0200;
constexpr uint16_t kPkcsSignedData = 0x0002;
// Each record begins with a 4-byte length, a 2-byte revision and a 2-byte type.
constexpr uint32_t kRecordHeaderSize = 8;

uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::optional<CertificateTable> FindCertificateTable(ByteSource& file) {
  std::array<uint8_t, kHeadSize> head{};
  // `got` may be less than 4096 for a short file; the zeroed rest of `head` is never consulted
  // because every access goes through `has`.
  const size_t got = file.ReadAt(0, head.data(), head.size());
  // Every offset below is checked against `got` before it is read, and the
  // first check keeps them all far from overflowing.
  const auto has = [got](size_t offset, size_t count) { return offset <= got && count <= got - offset; };
  if (!has(0, 64) || head[0] != 'M' || head[1] != 'Z') return std::nullopt;
  // The PE header offset sits at 0x3C in the DOS header, inside the 64 bytes just checked.
  const size_t pe = LoadLE32(&head[0x3C]);
  if (!has(pe, 24 + 2) || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0)
    return std::nullopt;
  const size_t optional_header = pe + 24;
  const size_t optional_size = LoadLE16(&head[pe + 20]);
  const uint16_t magic = LoadLE16(&head[optional_header]);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  const bool plus = magic == kPe32PlusMagic;
  // The directory count sits 92 bytes into a PE32 optional header and 108 into PE32+, the
  // directory follows it, and the security entry is 4 × 8 bytes in: for a PE header at 256 the
  // PE32 entry is at 256 + 24 + 96 + 32 = 408.
  const size_t count_offset = optional_header + (plus ? 108 : 92);
  const size_t entry = optional_header + (plus ? 112 : 96) + 8 * kSecurityDirectory;
  // The entry must lie both inside the bytes read and inside the optional header size the image
  // declares.
  if (!has(count_offset, 4) || !has(entry, 8) || entry + 8 > optional_header + optional_size)
    return std::nullopt;
  // The count must exceed 4 so that the security entry at index 4 exists.
  if (LoadLE32(&head[count_offset]) <= kSecurityDirectory) return std::nullopt;
  CertificateTable table;
  table.offset = LoadLE32(&head[entry]);
  table.size = LoadLE32(&head[entry + 4]);
  table.entry_offset = static_cast<uint32_t>(entry);
  const uint64_t size = file.Size();
  // Offset 0 means the image is unsigned, and a table under 8 bytes cannot hold a record header;
  // comparing the size with size - offset keeps the check from overflowing.
  if (table.offset == 0 || table.size < kRecordHeaderSize || table.offset > size ||
      table.size > size - table.offset)
    return std::nullopt;
  return table;
}

std::vector<uint8_t> ReadSignatureData(ByteSource& file, const CertificateTable& table) {
  // Records follow each other, each padded to 8 bytes.
  for (uint64_t at = 0; at + kRecordHeaderSize <= table.size;) {
    std::array<uint8_t, kRecordHeaderSize> header{};
    if (!file.ReadExactly(table.offset + at, header.data(), header.size())) return {};
    const uint32_t length = LoadLE32(header.data());
    // A length of at least 8 makes each step advance by 8 or more, so the loop ends, and the loop
    // condition at + 8 <= table.size keeps table.size - at from wrapping.
    if (length < kRecordHeaderSize || length > table.size - at) return {};
    if (LoadLE16(&header[4]) == kCertificateRevision2 && LoadLE16(&header[6]) == kPkcsSignedData) {
      const uint32_t data_size = length - kRecordHeaderSize;
      if (data_size == 0 || data_size > kMaxSignatureSize) return {};
      std::vector<uint8_t> data(data_size);
      if (!file.ReadExactly(table.offset + at + kRecordHeaderSize, data.data(), data.size())) return {};
      return data;
    }
    // Steps over the record and its padding: a length of 14 advances 16.
    at += (uint64_t{length} + 7) / 8 * 8;
  }
  return {};
}

}  // namespace package
