// Small, valid Windows images for builder tests: icon files with bitmap
// images, and a PE32 program image laid out like the stub (headers moved to
// offset 256, a resource section, base relocations after it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

// An .ico file with one 32-bit bitmap image per size (square), each filled
// with a pattern of its own seed.
Bytes IconFile(const std::vector<uint8_t>& sizes, uint8_t seed = 1);

// A PE32 image: headers at 256 with bytes 248..255 free, a resource section
// holding an empty resource tree and, when `relocations` is set, a base
// relocation section after it. Other resources are added with the builder's
// resource writer.
Bytes PeImage(bool relocations = true);

// Offsets inside PeImage's headers.
constexpr size_t kOptionalHeader = 256 + 24;
constexpr size_t kSectionTable = kOptionalHeader + 224;
constexpr size_t kDataDirectories = kOptionalHeader + 96;

}  // namespace fixture
