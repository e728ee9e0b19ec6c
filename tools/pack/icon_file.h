// Icon files (.ico) and the icon resources made from them: an RT_ICON per
// image and an RT_GROUP_ICON directory naming them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_view.h"

namespace pack {

struct IconImage {
  uint8_t width = 0;  // 0 means 256
  uint8_t height = 0;
  uint8_t color_count = 0;
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  Bytes data;  // a bitmap (BITMAPINFOHEADER on) or a PNG
};

// The images of an .ico file. False with a reason ("is damaged: ...") for
// anything that is not a sound icon file; every offset and length is checked.
bool ParseIconFile(std::span<const uint8_t> file, std::vector<IconImage>& images, std::string& error);

// RT_GROUP_ICON data for the images, which become RT_ICON resources with the
// identifiers first_id, first_id + 1 ...
Bytes MakeIconGroup(const std::vector<IconImage>& images, uint16_t first_id);

// The RT_ICON identifiers an RT_GROUP_ICON names (as many as it holds whole).
std::vector<uint16_t> IconGroupIds(std::span<const uint8_t> group);

}  // namespace pack
