// The resources of a PE image (the stub): read them as a flat list, and
// write a changed list back as the image's resource section.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_view.h"

namespace pack {

// A type or name: a string (upper case by convention) or a 16-bit number.
struct ResourceId {
  std::u16string name;
  uint16_t id = 0;

  bool IsName() const { return !name.empty(); }
  bool operator==(const ResourceId&) const = default;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  uint32_t code_page = 0;
  Bytes data;
};

constexpr uint16_t kIconType = 3;        // RT_ICON
constexpr uint16_t kIconGroupType = 14;  // RT_GROUP_ICON
constexpr uint16_t kVersionType = 16;    // RT_VERSION
constexpr uint16_t kManifestType = 24;   // RT_MANIFEST

// The resources of a PE32 or PE32+ image, in the order of its resource tree.
// False with a reason when the image or the tree is damaged.
bool ReadResources(std::span<const uint8_t> image, std::vector<Resource>& resources, std::string& error);

// Writes `resources` as the image's resource section, resized in place. The
// section must be the image's last one, or be followed only by the base
// relocations, which move behind it (nothing but their directory entry
// points at them). Headers, the other sections and every other byte before
// the resource section stay as they were. False with a reason when the
// image's layout does not allow it (a signature, data after the sections).
bool WriteResources(Bytes& image, const std::vector<Resource>& resources, std::string& error);

}  // namespace pack
