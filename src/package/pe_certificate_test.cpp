// Finding the signature of a PE image in hostile bytes: headers and records
// that point outside the file, or past each other, yield nothing.
#include "package/pe_certificate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/narrow.h"

namespace {

using package::CertificateTable;
using package::FindCertificateTable;
using package::ReadSignatureData;

// Writes little-endian at a fixed offset, as the image format stores its fields.
void Put32(std::vector<uint8_t>& image, size_t at, uint32_t value) { StoreLE32(&image[at], value); }
void Put16(std::vector<uint8_t>& image, size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

constexpr size_t kPe = 256;
constexpr size_t kOptional = kPe + 24;

// A PE32 (or PE32+) header with 16 directories and 1024 bytes of image,
// followed by `records`, which the security entry names.
std::vector<uint8_t> Image(const std::vector<uint8_t>& records, bool plus = false) {
  std::vector<uint8_t> image(1024, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, kPe);
  image[kPe] = 'P';
  image[kPe + 1] = 'E';
  // 224 and 240 are the optional header sizes with all 16 directories: 96 or 112 bytes of fields
  // plus 16 × 8.
  Put16(image, kPe + 20, plus ? 240 : 224);
  Put16(image, kOptional, plus ? 0x20B : 0x10B);
  Put32(image, kOptional + (plus ? 108 : 92), 16);
  const size_t entry = kOptional + (plus ? 112 : 96) + 4 * 8;
  // Records go right after the 1024-byte image, so the table offset is 1024; with no records the
  // offset is 0, which FindCertificateTable reads as unsigned.
  Put32(image, entry, records.empty() ? 0 : 1024);
  Put32(image, entry + 4, Narrow<uint32_t>(records.size()));
  image.resize(image.size() + records.size());
  std::copy(records.begin(), records.end(), image.end() - static_cast<std::ptrdiff_t>(records.size()));
  return image;
}

// One WIN_CERTIFICATE record: length, revision, type, data, padding to 8.
std::vector<uint8_t> Record(uint16_t type, const std::string& data, uint16_t revision = 0x0200) {
  std::vector<uint8_t> record(8 + data.size());
  // The length field holds the unpadded size, 8 plus the data: "pkcs#7" gives 14, padded to 16 by
  // the resize below.
  StoreLE32(record.data(), Narrow<uint32_t>(record.size()));
  Put16(record, 4, revision);
  Put16(record, 6, type);
  std::copy(data.begin(), data.end(), record.begin() + 8);
  record.resize((record.size() + 7) / 8 * 8);
  return record;
}

// "(no table)" tells a missing table apart from a table without a usable record, which yields "".
std::string Signature(const std::vector<uint8_t>& image) {
  MemoryByteSource source(image);
  const std::optional<CertificateTable> table = FindCertificateTable(source);
  if (!table) return "(no table)";
  const std::vector<uint8_t> data = ReadSignatureData(source, *table);
  return std::string(data.begin(), data.end());
}

TEST(PeCertificate, FindsTheFirstAuthenticodeRecord) {
  std::vector<uint8_t> two = Record(0x0001, "x509");
  const std::vector<uint8_t> second = Record(0x0002, "pkcs#7 signed data");
  // A type-1 record comes first, so the reader has to step over its padded length to reach the
  // second.
  two.insert(two.end(), second.begin(), second.end());
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    std::string signature;
  } cases[] = {
      {"PE32", Image(Record(0x0002, "pkcs#7")), "pkcs#7"},
      {"PE32+", Image(Record(0x0002, "pkcs#7"), true), "pkcs#7"},
      {"after a record of another type", Image(two), "pkcs#7 signed data"},
      {"unsigned", Image({}), "(no table)"},
      {"only another revision", Image(Record(0x0002, "old", 0x0100)), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Signature(c.image), c.signature) << c.what;
}

TEST(PeCertificate, HostileHeadersAndRecordsYieldNothing) {
  const std::vector<uint8_t> sound = Image(Record(0x0002, "pkcs#7"));
  // Where Image puts the PE32 security entry: 256 + 24 + 96 + 32.
  const size_t entry = kOptional + 96 + 4 * 8;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    std::string signature;
  } cases[] = {
      {"no MZ", 0, 0, "(no table)"},
      {"PE header beyond the first 4 KB", 0x3C, 5000, "(no table)"},
      {"PE header offset wraps", 0x3C, 0xFFFFFFF0, "(no table)"},
      {"four directories only", kOptional + 92, 4, "(no table)"},
      {"optional header too short for the entry", kPe + 20, 100, "(no table)"},
      {"table beyond the file", entry, 2000, "(no table)"},
      {"table size wraps", entry + 4, 0xFFFFFFF8, "(no table)"},
      {"record longer than the table", 1024, 17, ""},
      {"record length 0", 1024, 0, ""},
      {"record length wraps", 1024, 0xFFFFFFFF, ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = sound;
    // Each case overwrites 4 bytes of a sound image: at 0x3C it moves the PE header, at kOptional
    // + 92 a count of 4 leaves no security entry, at kPe + 20 a size of 100 ends the optional
    // header before the entry, at entry and entry + 4 it moves the table past the 1040-byte file
    // or makes offset plus size wrap, and at 1024 it sets the record length, where 17 exceeds the
    // 16-byte table and 0 is below the 8-byte header.
    Put32(image, c.at, c.value);
    EXPECT_EQ(Signature(image), c.signature) << c.what;
  }
  // Cut anywhere, the image never reads outside itself.
  for (size_t size = 0; size < sound.size(); ++size) {
    // Every prefix is shorter than 1040 bytes, so even one that holds the whole headers names a
    // 16-byte table at 1024 that does not fit.
    const std::vector<uint8_t> cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(Signature(cut), "(no table)") << size;
  }
}

TEST(PeCertificate, ASignatureAboveTheLimitIsNotRead) {
  // The data is one byte over the limit, so its record is found but data_size exceeds
  // kMaxSignatureSize and the result is empty.
  const std::vector<uint8_t> image = Image(Record(0x0002, std::string(package::kMaxSignatureSize + 1, 'x')));
  EXPECT_EQ(Signature(image), "");
}

}  // namespace
