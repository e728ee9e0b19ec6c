// Icon files and PE images built byte by byte.
#include "image_fixture.h"

#include "util/narrow.h"

namespace fixture {
namespace {

// Little-endian, low byte first; only the low 16 bits of v are written.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A 40-byte bitmap header, 32-bit colour pixels, then a 1-bit mask whose rows are padded to 32
// bits. For size 16 the mask row is (16+31)/32*4 = 4 bytes, and the image is 40 + 1024 + 64 = 1128
// bytes. Only the colour pixels get the pattern; the mask stays 0.
Bytes BitmapImage(uint32_t size, uint8_t seed) {
  const uint32_t mask_row = (size + 31) / 32 * 4;
  Bytes image(40 + size * size * 4 + mask_row * size, 0);
  Put32(image, 0, 40);
  Put32(image, 4, size);
  Put32(image, 8, size * 2);  // colour and mask
  Put16(image, 12, 1);
  Put16(image, 14, 32);
  for (size_t i = 40; i < 40 + size * size * 4; ++i) image[i] = static_cast<uint8_t>(i * seed + size);
  return image;
}

}  // namespace

// Builds a 6-byte header (type 1 at offset 2, count at 4) and a 16-byte directory entry per image,
// then appends the images in order. Each entry's offset is the file size just before its image
// goes in, so the first image starts at 6 + 16 * count.
Bytes IconFile(const std::vector<uint8_t>& sizes, uint8_t seed) {
  Bytes file(6 + 16 * sizes.size(), 0);
  Put16(file, 2, 1);
  Put16(file, 4, Narrow<uint32_t>(sizes.size()));
  for (size_t i = 0; i < sizes.size(); ++i) {
    // A size byte of 0 stands for 256 pixels, as in the icon format; the directory keeps the 0
    // while the bitmap is 256 wide.
    const uint32_t size = sizes[i] == 0 ? 256 : sizes[i];
    const Bytes image = BitmapImage(size, static_cast<uint8_t>(seed + i));
    const size_t entry = 6 + 16 * i;
    file[entry] = sizes[i];
    file[entry + 1] = sizes[i];
    // Planes and bit count left 0, as many icon editors write them.
    Put32(file, entry + 8, Narrow<uint32_t>(image.size()));
    Put32(file, entry + 12, Narrow<uint32_t>(file.size()));
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

// The DOS header points at 256 through offset 0x3C. COFF fields follow at 260 and the optional
// header at 256 + 24. The file is 0x200 bytes per section after 0x400 bytes of headers, which
// matches the header size at o+60 and the section raw offsets.
Bytes PeImage(bool relocations) {
  const uint32_t sections = relocations ? 2 : 1;
  Bytes b(relocations ? 0x800 : 0x600, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 256);
  b[256] = 'P';
  b[257] = 'E';
  Put16(b, 260, 0x14C);  // i386
  Put16(b, 262, sections);
  Put16(b, 276, 224);
  Put16(b, 278, 0x102);
  const size_t o = kOptionalHeader;
  Put16(b, o, 0x10B);
  Put32(b, o + 8, 0x200 * sections);  // initialized data
  Put32(b, o + 16, 0x1000);           // entry point
  Put32(b, o + 28, 0x400000);         // image base
  Put32(b, o + 32, 0x1000);
  Put32(b, o + 36, 0x200);
  Put16(b, o + 40, 4);
  Put16(b, o + 48, 4);
  // Image size: one 0x1000 page for the headers plus one per section.
  Put32(b, o + 56, relocations ? 0x3000 : 0x2000);
  Put32(b, o + 60, 0x400);
  Put16(b, o + 68, 2);  // GUI
  Put32(b, o + 92, 16);
  Put32(b, kDataDirectories + 2 * 8, 0x1000);  // resources: an empty tree
  Put32(b, kDataDirectories + 2 * 8 + 4, 16);

  // Writes a 40-byte section header: the name (up to 8 bytes), virtual size at 8, RVA at 12, raw
  // size 0x200 at 16 and raw offset at 20.
  auto section = [&](size_t index, const char* name, uint32_t rva, uint32_t size, uint32_t raw) {
    const size_t s = kSectionTable + 40 * index;
    for (size_t i = 0; name[i]; ++i) b[s + i] = static_cast<uint8_t>(name[i]);
    Put32(b, s + 8, size);
    Put32(b, s + 12, rva);
    Put32(b, s + 16, 0x200);
    Put32(b, s + 20, raw);
    Put32(b, s + 36, 0x40000040);
  };
  section(0, ".rsrc", 0x1000, 16, 0x400);
  if (relocations) {
    section(1, ".reloc", 0x2000, 12, 0x600);
    Put32(b, kDataDirectories + 5 * 8, 0x2000);
    Put32(b, kDataDirectories + 5 * 8 + 4, 12);
    // One block of relocations for page 0x1000: two entries.
    Put32(b, 0x600, 0x1000);
    Put32(b, 0x604, 12);
    Put16(b, 0x608, 0x3004);
    Put16(b, 0x60A, 0x3008);
  }
  return b;
}

}  // namespace fixture
