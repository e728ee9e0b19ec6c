// The package checksum. The odd rules (the 1234 bonus per full block, the
// 512-byte skip, the last 5 to 8 bytes left out) are part of the format: every
// package ever built carries a sum made by them.
#include "package/checksum.h"

#include <algorithm>
#include <vector>

#include "package/package_format.h"

namespace package {

namespace {

// One 4 KB step of the sum: its complete dwords while more than 4 bytes of
// the window remain after each, then the bonus when that still holds. The
// common case, a step far from the window's end, adds every dword in a loop
// the compiler can widen.
uint32_t SumStep(const uint8_t* bytes, size_t length, int64_t& remaining) {
  const size_t dwords = length / 4;
  uint32_t sum = 0;
  if (remaining - 4 * int64_t(dwords) > 4) {
    for (size_t i = 0; i < dwords; ++i) sum += LoadLE32(bytes + 4 * i);
    remaining -= 4 * int64_t(dwords);
  } else {
    for (size_t i = 0; i < dwords; ++i) {
      remaining -= 4;
      if (remaining > 4) sum += LoadLE32(bytes + 4 * i);
    }
  }
  if (remaining > 4) sum += kChecksumOff;
  return sum;
}

}  // namespace

uint32_t PackageChecksum(ByteSource& file, uint32_t trailer_size) {
  uint64_t size = file.Size();
  if (size > kChecksumSizeLimit) return kChecksumOff;

  // Only the low dword of the end offset counts here; files above the size
  // limit never get this far.
  uint32_t end = 0;
  if (IsStubImage(file)) {
    uint8_t low[4];
    if (file.ReadExactly(kPackageEndLowOffset, low, 4)) end = LoadLE32(low);
  }
  if (end > 0) size = end;

  int64_t remaining = int64_t(size) - int64_t(int32_t(trailer_size));
  uint64_t position = 0;
  if (end > 0) {
    remaining -= 512;
    position = 512;
  }

  // The sum is defined over reads of 4 KB; the file is read in large blocks
  // (one system call per megabyte instead of per 4 KB) and each block is
  // summed in the same 4 KB steps, a short step only where a read came short.
  uint32_t sum = 0;
  std::vector<uint8_t> buffer(kChecksumReadSize);
  size_t got = 0;
  do {
    got = file.ReadAt(position, buffer.data(), buffer.size());
    position += got;
    for (size_t step = 0; remaining > 4; step += kChecksumStep) {
      if (step == got && got == buffer.size()) break;  // on with the next read
      // A short step ends the sum: the end of the data. At the very end of a
      // short read the step is empty, as the empty 4 KB read after the last
      // full one was, and it still earns the bonus.
      const size_t length = std::min(got - step, kChecksumStep);
      sum += SumStep(buffer.data() + step, length, remaining);
      if (length < kChecksumStep) break;
    }
    // Past the summed window nothing can change the result any more.
  } while (got == buffer.size() && remaining > 4);
  return sum;
}

bool ChecksumVerdict(uint32_t computed, uint32_t stored) {
  return computed == stored || computed == kChecksumOff || stored == kChecksumOff;
}

}  // namespace package
