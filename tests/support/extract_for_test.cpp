// Whole-package extraction into memory for tests.
#include "extract_for_test.h"

#include <zlib.h>

#include "package/block_walk.h"
#include "package/checksum.h"
#include "package/file_info.h"
#include "package_writer.h"
#include "util/narrow.h"

namespace fixture {

// Walks the parts of a package from part 1 and collects each entry's content by name. It moves on
// to the next part path only while the current trailer carries the spanned flag. A part that
// cannot be opened, a truncated block walk or a compressed block that does not reach its stream
// end marks the result unsound. checksums_ok stays true only while every opened part's checksum
// verdict passes.
ExtractedPackage ExtractForTest(const std::string& part1_path) {
  ExtractedPackage result;
  int block_counter = 0;
  std::string path = part1_path;
  for (int number = 1;; ++number) {
    auto part = OpenFileForReading(path);
    if (!part) {
      result.sound = false;
      break;
    }
    ++result.parts;
    const package::Trailer t = package::ReadTrailer(*part);
    result.checksums_ok =
        result.checksums_ok &&
        package::ChecksumVerdict(package::PackageChecksum(*part, t.trailer_size), t.checksum);
    package::BlockWalker walker(*part, t);
    package::Block block;
    package::WalkStep step;
    while ((step = walker.Next(block)) == package::WalkStep::kBlock) {
      std::string data(block.length, '\0');
      part->ReadExactly(block.data_offset, data.data(), data.size());
      // block_counter is never reset between parts, so the header lists are skipped once, at the
      // start of part 1, and every later block is an entry. The block is read before this test, so
      // header blocks are read too.
      if (++block_counter <= package::HeaderListCount(t)) continue;
      if (block.compressed) {
        std::string out;
        z_stream s{};
        inflateInit(&s);
        s.next_in = reinterpret_cast<Bytef*>(data.data());
        s.avail_in = Narrow<uInt>(data.size());
        char buffer[65536];
        int status;
        // Each pass refills the output buffer and keeps what inflate wrote. The loop ends on any
        // status other than Z_OK: Z_STREAM_END is the clean end, and anything else leaves the
        // entry's partial output and marks the package unsound.
        do {
          s.next_out = reinterpret_cast<Bytef*>(buffer);
          s.avail_out = sizeof buffer;
          status = inflate(&s, Z_NO_FLUSH);
          out.append(buffer, sizeof buffer - s.avail_out);
        } while (status == Z_OK);
        inflateEnd(&s);
        if (status != Z_STREAM_END) result.sound = false;
        data = std::move(out);
      }
      // The entry header runs up to the first 0x00; a block without one is skipped.
      const size_t zero = data.find('\0');
      if (zero == std::string::npos) continue;
      const auto header = package::ParseEntryHeader(data.substr(0, zero));
      if (header.is_engine) result.engine_command = header.name_item;
      // Appending lets later entries of the same name extend one file, while the date is that of
      // the last of them.
      result.files[header.name] += data.substr(zero + 1);
      result.dates[header.name] = header.dos_date;
    }
    if (step == package::WalkStep::kTruncated) result.sound = false;
    if (!t.HasFlag(package::kSpanned)) break;
    path = pack::PartPath(part1_path, number + 1);
  }
  return result;
}

}  // namespace fixture
