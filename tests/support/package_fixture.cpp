// Byte-level package fixtures.
#include "package_fixture.h"

#include <zlib.h>

#include "util/narrow.h"

namespace fixture {

// Needs size of at least 258 for the "PE" bytes. Bytes from 512 on get the low 8 bits of i * 7.
Bytes FakeStub(size_t size) {
  Bytes stub(size, 0);
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[256] = 'P';
  stub[257] = 'E';
  for (size_t i = 512; i < size; ++i) stub[i] = uint8_t(i * 7);
  return stub;
}

void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void AppendLE32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void AppendBlock(Bytes& out, const std::string& data, bool compressed) {
  // The sign tells the storage: positive is compressed, negative is stored. "abc" stored gives -3,
  // written as FD FF FF FF. Empty data gives 0 either way.
  const int32_t length = compressed ? int32_t(data.size()) : -int32_t(data.size());
  AppendLE32(out, uint32_t(length));
  Append(out, data);
}

void AppendStoredEntry(Bytes& out, const std::string& name, uint32_t date, const std::string& content) {
  // Name "a.txt", date 0 and content "hi" give "|a.txt|0|", a 0x00 and "hi": a stored block of
  // length -12.
  AppendBlock(out, "|" + name + "|" + std::to_string(date) + "|" + std::string(1, '\0') + content, false);
}

void AppendTrailer(Bytes& out, const package::Trailer& trailer) {
  const auto bytes = package::SerializeTrailer(trailer);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The high 32 bits go to 248..251 and the low 32 bits to 252..255, each little-endian. The file
// must be at least 256 bytes.
void SetPackageEnd(Bytes& file, uint64_t end) {
  for (size_t i = 0; i < 4; ++i) {
    file[248 + i] = static_cast<uint8_t>(end >> (32 + 8 * i));
    file[252 + i] = static_cast<uint8_t>(end >> (8 * i));
  }
}

package::Trailer BasicTrailer(uint32_t header_offset) {
  package::Trailer t;
  t.mark = 1;
  t.version = 2;
  t.header_offset = header_offset;
  t.magic = package::kMagic;
  t.trailer_size = package::kTrailerSize;
  return t;
}

Bytes StoredEntriesPackage(const std::vector<std::pair<std::string, std::string>>& entries,
                           uint16_t code_page) {
  Bytes file = FakeStub();
  // The header lists begin right after the stub, so their offset is the stub's size.
  const uint32_t header_offset = Narrow<uint32_t>(file.size());
  // Two zero-length blocks stand in for the header lists the reader skips before entries.
  AppendBlock(file, "", true);
  AppendBlock(file, "", true);
  for (const auto& [name, content] : entries) AppendStoredEntry(file, name, 0, content);
  package::Trailer trailer = BasicTrailer(header_offset);
  trailer.checksum = package::kChecksumOff;
  trailer.code_page = code_page;
  AppendTrailer(file, trailer);
  return file;
}

std::string LanguageBlock(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
  // Section layout: 0x02 opens the block, then each section is 0x01 name 0x01, its entries each
  // followed by 0x01, and a closing 0x02. {"S", {"k=v"}} gives 02 01 'S' 01 "k=v" 01 02.
  std::string block = "\x02";
  for (const auto& [name, entries] : sections) {
    block += "\x01" + name + "\x01";
    for (const auto& entry : entries) block += entry + "\x01";
    block += "\x02";
  }
  return block;
}

std::string ZlibCompress(const std::string& data) {
  uLongf size = compressBound(Narrow<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            Narrow<uLong>(data.size()), 6);
  // The buffer is cut down to the length compress2 reports.
  out.resize(size);
  return out;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  // Each byte takes bits 16..23 of the next state of a linear congruential step. seed is a copy,
  // so the caller's value is unchanged and the same seed repeats the same bytes.
  for (auto& c : s) c = char((seed = seed * 1103515245 + 12345) >> 16);
  return s;
}

}  // namespace fixture
