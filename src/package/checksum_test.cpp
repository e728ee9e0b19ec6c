// The package checksum against hand-computed sums and the cases peers rely on.
#include "package/checksum.h"

#include <gtest/gtest.h>

#include "package_fixture.h"
#include "util/narrow.h"

using fixture::Bytes;

namespace {

uint32_t Dword(const Bytes& b, size_t offset) { return LoadLE32(&b[offset]); }

uint32_t Checksum(const Bytes& file, uint32_t trailer_size = 74) {
  MemoryByteSource source(file);
  return package::PackageChecksum(source, trailer_size);
}

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 31 + seed);
  return b;
}

// A stub image of 4 KB with lists and one entry, its package end set.
Bytes StubPackage() {
  Bytes file = fixture::FakeStub(4096);
  const uint32_t header_offset = Narrow<uint32_t>(file.size());
  fixture::AppendBlock(file, "", true);
  fixture::AppendBlock(file, "", true);
  fixture::AppendStoredEntry(file, "a.bin", 0, std::string(6000, 'q'));
  fixture::AppendTrailer(file, fixture::BasicTrailer(header_offset));
  fixture::SetPackageEnd(file, file.size());
  return file;
}

}  // namespace

TEST(Checksum, HandComputedSmallFile) {
  // 90 bytes, no stub image: 16 bytes before the trailer; only the first two
  // dwords are summed (the rule leaves the last 5 to 8 bytes out) and the
  // short block earns no bonus.
  const Bytes file = Pattern(90, 1);
  EXPECT_EQ(Checksum(file), Dword(file, 0) + Dword(file, 4));
}

TEST(Checksum, HandComputedTwoBlocks) {
  // 4296 bytes: the full first block is summed and earns the 1234 bonus; of
  // the second block 30 dwords are summed (126 - 4 * 30 = 6 > 4 left).
  const Bytes file = Pattern(4096 + 200, 7);
  uint32_t expected = 1234;
  for (size_t i = 0; i < 4096; i += 4) expected += Dword(file, i);
  for (size_t i = 0; i < 30 * 4; i += 4) expected += Dword(file, 4096 + i);
  EXPECT_EQ(Checksum(file), expected);
}

TEST(Checksum, StubImageSkipsItsFirst512Bytes) {
  Bytes file = StubPackage();
  const uint32_t sum = Checksum(file);
  file[300] ^= 0xFF;  // inside the skipped DOS area
  EXPECT_EQ(Checksum(file), sum);
  file[5000] ^= 0xFF;  // inside the entry
  EXPECT_NE(Checksum(file), sum);
}

TEST(Checksum, BytesAfterThePackageEndDoNotCount) {
  Bytes file = StubPackage();
  const uint32_t sum = Checksum(file);
  file.insert(file.end(), 300, 0xAB);
  EXPECT_EQ(Checksum(file), sum);
}

TEST(Checksum, ZeroEndOffsetSumsFromTheStartOverTheWholeFile) {
  Bytes file = StubPackage();
  fixture::SetPackageEnd(file, 0);
  const uint32_t sum = Checksum(file);
  file[300] ^= 0xFF;  // now inside the summed window
  EXPECT_NE(Checksum(file), sum);
}

TEST(Checksum, TheTrailerAndTheLastBytesBeforeItAreNotSummed) {
  Bytes file = StubPackage();
  const uint32_t sum = Checksum(file);
  file[file.size() - 74 + 16] ^= 0xFF;  // the stored checksum itself
  file[file.size() - 74 - 3] ^= 0xFF;   // within the last 5 to 8 bytes
  EXPECT_EQ(Checksum(file), sum);
}

TEST(Checksum, FilesAboveFiftyMegabytesAreNotSummed) {
  Bytes file = Pattern(52428801, 3);
  EXPECT_EQ(Checksum(file), package::kChecksumOff);
  file.resize(52428800);  // exactly at the limit: summed
  EXPECT_NE(Checksum(file), package::kChecksumOff);
}

TEST(Checksum, Verdict) {
  EXPECT_TRUE(package::ChecksumVerdict(5, 5));
  EXPECT_TRUE(package::ChecksumVerdict(1234, 9));  // the file was too large to sum
  EXPECT_TRUE(package::ChecksumVerdict(9, 1234));  // the check is switched off
  EXPECT_FALSE(package::ChecksumVerdict(5, 6));
}

namespace {

// The sum as its definition reads: one 4 KB read after another until a read
// comes short, every dword counted down, the bonus after every read.
uint32_t ReferenceChecksum(const Bytes& file, uint32_t trailer_size) {
  MemoryByteSource source(file);
  uint64_t size = file.size();
  if (size > package::kChecksumSizeLimit) return package::kChecksumOff;
  uint32_t end = 0;
  if (package::IsStubImage(source)) end = Dword(file, 252);
  if (end > 0) size = end;
  int64_t remaining = int64_t(size) - int64_t(trailer_size);
  uint64_t position = 0;
  if (end > 0) {
    remaining -= 512;
    position = 512;
  }
  uint32_t sum = 0;
  uint8_t block[4096];
  size_t got = 0;
  do {
    got = source.ReadAt(position, block, sizeof block);
    position += got;
    for (size_t i = 0; i + 4 <= got; i += 4) {
      remaining -= 4;
      if (remaining > 4) sum += LoadLE32(&block[i]);
    }
    if (remaining > 4) sum += package::kChecksumOff;
  } while (got == sizeof block);
  return sum;
}

}  // namespace

// Large reads summed in 4 KB steps give the value of 4 KB reads, at every
// distance of the file's end and of the summed window's end from the 4 KB
// steps and from the large read blocks.
TEST(Checksum, LargeReadsGiveTheValueOfFourKilobyteReads) {
  constexpr size_t kStep = package::kChecksumStep;
  constexpr size_t kRead = package::kChecksumReadSize;
  const size_t bases[] = {0, kStep, 2 * kStep, kRead - kStep, kRead, kRead + kStep, 2 * kRead};
  const uint32_t trailer_sizes[] = {74, 0, 4096};
  const Bytes pattern = Pattern(2 * kRead + 3 * kStep, 3);
  for (const size_t base : bases)
    for (const uint32_t trailer : trailer_sizes)
      for (int delta = -10; delta <= 10; ++delta) {
        const int64_t size = int64_t(base) + trailer + delta;
        if (size < 0 || size_t(size) > pattern.size()) continue;
        const Bytes file(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Checksum(file, trailer), ReferenceChecksum(file, trailer))
            << "size " << size << ", trailer " << trailer;
      }
}

// The same for stub images, whose package end may lie before the file's end
// (appended bytes) or, in a damaged file, beyond it.
TEST(Checksum, LargeReadsGiveTheValueOfFourKilobyteReadsForStubImages) {
  constexpr size_t kStep = package::kChecksumStep;
  constexpr size_t kRead = package::kChecksumReadSize;
  Bytes stub = fixture::FakeStub(4096);
  const Bytes tail = Pattern(kRead + 2 * kStep, 9);
  stub.insert(stub.end(), tail.begin(), tail.end());
  const size_t file_sizes[] = {kRead, kRead + 512, kRead + 512 + 74, kRead + kStep, stub.size()};
  for (const size_t file_size : file_sizes)
    for (const int64_t end_delta : {-4096, -600, -75, -74, -13, -1, 0, 1, 5, 4096}) {
      Bytes file(stub.begin(), stub.begin() + static_cast<std::ptrdiff_t>(file_size));
      fixture::SetPackageEnd(file, uint64_t(int64_t(file_size) + end_delta));
      EXPECT_EQ(Checksum(file), ReferenceChecksum(file, 74)) << "size " << file_size << ", end " << end_delta;
    }
}
