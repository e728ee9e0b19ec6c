// Reading .ico files, which come from the publisher: a damaged one must give
// a message, never a crash or a resource that points past its data.
#include "icon_file.h"

#include <algorithm>
#include <cstring>

namespace pack {
namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kFileEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPng(std::span<const uint8_t> data) {
  return data.size() >= sizeof kPngSignature &&
         std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// Bits per pixel of an image, from its own header; 0 when the header is not
// one an icon can hold.
uint16_t BitsPerPixel(std::span<const uint8_t> data) {
  const ByteView view(data);
  if (IsPng(data)) {
    // The IHDR chunk comes first: bit depth at 24, colour type at 25.
    uint8_t depth = 0;
    uint8_t colour = 0;
    if (!view.Has(8, 18) || std::memcmp(data.data() + 12, "IHDR", 4) != 0 || !view.U8(24, depth) ||
        !view.U8(25, colour))
      return 0;
    static constexpr uint8_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    if (colour >= sizeof kChannels || kChannels[colour] == 0) return 0;
    return colour == 3 ? depth : static_cast<uint16_t>(depth * kChannels[colour]);
  }
  uint32_t header_size = 0;
  uint16_t planes = 0;
  uint16_t bits = 0;
  if (!view.U32(0, header_size) || header_size < 40 || !view.Has(0, header_size) || !view.U16(12, planes) ||
      !view.U16(14, bits) || planes != 1)
    return 0;
  static constexpr uint16_t kBits[] = {1, 4, 8, 16, 24, 32};
  return std::find(std::begin(kBits), std::end(kBits), bits) != std::end(kBits) ? bits : 0;
}

}  // namespace

bool ParseIconFile(std::span<const uint8_t> file, std::vector<IconImage>& images, std::string& error) {
  images.clear();
  const ByteView view(file);
  uint16_t reserved = 0;
  uint16_t type = 0;
  uint16_t count = 0;
  if (!view.U16(0, reserved) || !view.U16(2, type) || !view.U16(4, count) || reserved != 0 || type > 2 ||
      type == 0) {
    error = "is no icon file (it does not start with an icon directory)";
    return false;
  }
  if (type == 2) {
    error = "is a cursor file, not an icon";
    return false;
  }
  if (count == 0) {
    error = "holds no image";
    return false;
  }
  const uint64_t directory_end = kDirectorySize + uint64_t{count} * kFileEntrySize;
  if (!view.Has(0, directory_end)) {
    error = "is damaged: its directory of " + std::to_string(count) + " images runs past the end of the file";
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = kDirectorySize + size_t{i} * kFileEntrySize;
    IconImage image;
    uint32_t size = 0;
    uint32_t offset = 0;
    view.U8(entry, image.width);
    view.U8(entry + 1, image.height);
    view.U8(entry + 2, image.color_count);
    view.U16(entry + 4, image.planes);
    view.U16(entry + 6, image.bit_count);
    view.U32(entry + 8, size);
    view.U32(entry + 12, offset);
    const std::string which = "image " + std::to_string(i + 1) + " of " + std::to_string(count);
    if (size == 0 || offset < directory_end || !view.Has(offset, size)) {
      error = "is damaged: " + which + " (" + std::to_string(size) + " bytes at offset " +
              std::to_string(offset) + ") lies outside the file's " + std::to_string(file.size()) + " bytes";
      return false;
    }
    const std::span<const uint8_t> data = view.Slice(offset, size);
    const uint16_t bits = BitsPerPixel(data);
    if (bits == 0) {
      error = "is damaged: " + which + " is neither a PNG nor a bitmap an icon can hold";
      return false;
    }
    // Many files leave these 0; Windows picks images by them.
    if (image.planes == 0) image.planes = 1;
    if (image.bit_count == 0) image.bit_count = bits;
    image.data.assign(data.begin(), data.end());
    images.push_back(std::move(image));
  }
  return true;
}

Bytes MakeIconGroup(const std::vector<IconImage>& images, uint16_t first_id) {
  Bytes group;
  AppendLE16(group, 0);
  AppendLE16(group, 1);
  AppendLE16(group, static_cast<uint16_t>(images.size()));
  uint16_t id = first_id;
  for (const IconImage& image : images) {
    group.push_back(image.width);
    group.push_back(image.height);
    group.push_back(image.color_count);
    group.push_back(0);
    AppendLE16(group, image.planes);
    AppendLE16(group, image.bit_count);
    AppendLE32(group, Narrow<uint32_t>(image.data.size()));
    AppendLE16(group, id++);
  }
  return group;
}

std::vector<uint16_t> IconGroupIds(std::span<const uint8_t> group) {
  const ByteView view(group);
  uint16_t count = 0;
  std::vector<uint16_t> ids;
  if (!view.U16(4, count)) return ids;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t id = 0;
    if (!view.U16(kDirectorySize + size_t{i} * kGroupEntrySize + 12, id)) break;
    ids.push_back(id);
  }
  return ids;
}

}  // namespace pack
