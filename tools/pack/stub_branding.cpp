// Icon and version resources of a branded setup file.
#include "stub_branding.h"

#include <algorithm>

#include "icon_file.h"
#include "pe_resources.h"
#include "version_info.h"

namespace pack {
namespace {

// The language given to an icon group or version resource that this code has to create.
constexpr uint16_t kUsEnglish = 0x0409;

// Only numeric types match; a resource whose type is a name never does.
bool IsType(const Resource& r, uint16_t type) { return !r.type.IsName() && r.type.id == type; }

// False when the new images find no free identifiers.
bool ReplaceIcon(std::vector<Resource>& resources, const std::vector<IconImage>& images) {
  // The first icon group in resource order is the one replaced. When there is none, an empty
  // "MAINICON" group is added and then filled below.
  auto group = std::find_if(resources.begin(), resources.end(),
                            [](const Resource& r) { return IsType(r, kIconGroupType); });
  if (group == resources.end()) {
    resources.push_back(Resource{{{}, kIconGroupType}, {u"MAINICON", 0}, kUsEnglish, 0, {}});
    group = resources.end() - 1;
  }
  // Copied now because erase_if below can move the elements, and group may then no longer point at
  // the group.
  const uint16_t language = group->language;
  const ResourceId group_name = group->name;
  // The images only this group names go; another group's stay.
  std::vector<uint16_t> old_ids = IconGroupIds(group->data);
  for (const Resource& other : resources) {
    if (&other == &*group || !IsType(other, kIconGroupType)) continue;
    for (uint16_t id : IconGroupIds(other.data)) std::erase(old_ids, id);
  }
  std::erase_if(resources, [&](const Resource& r) {
    return IsType(r, kIconType) && !r.name.IsName() &&
           std::find(old_ids.begin(), old_ids.end(), r.name.id) != old_ids.end();
  });
  // New ids start above the highest numeric icon id that is left. With 7 as the highest and three
  // images, the ids are 8, 9 and 10. With 65534 and two images, 65536 exceeds 0xFFFF and the icon
  // is refused.
  uint32_t highest = 0;
  for (const Resource& r : resources)
    if (IsType(r, kIconType) && !r.name.IsName()) highest = std::max<uint32_t>(highest, r.name.id);
  if (highest + images.size() > 0xFFFF) return false;
  const auto first_id = static_cast<uint16_t>(highest + 1);
  // Erasing moved the group: find it again.
  for (Resource& r : resources)
    if (IsType(r, kIconGroupType) && r.name == group_name && r.language == language)
      r.data = MakeIconGroup(images, first_id);
  // The new images take the group's language.
  for (size_t i = 0; i < images.size(); ++i)
    resources.push_back(
        Resource{{{}, kIconType}, {{}, static_cast<uint16_t>(first_id + i)}, language, 0, images[i].data});
  return true;
}

void ReplaceVersion(std::vector<Resource>& resources, Bytes version) {
  const auto found = std::find_if(resources.begin(), resources.end(),
                                  [](const Resource& r) { return IsType(r, kVersionType); });
  // Only the first version resource is replaced; its name and language stay.
  if (found != resources.end()) {
    found->data = std::move(version);
    return;
  }
  // A stub without a version resource gets one named 1 in US English.
  resources.push_back(Resource{{{}, kVersionType}, {{}, 1}, kUsEnglish, 0, std::move(version)});
}

}  // namespace

BrandingFailure BrandStubImage(Bytes& image, const Branding& branding, std::span<const uint8_t> icon_file,
                               const std::string& original_filename, std::string& error) {
  std::vector<IconImage> images;
  // The icon file is parsed before the stub's resources are read, so a bad icon is reported as
  // kIcon even if the stub would also fail.
  if (branding.HasIcon() && !ParseIconFile(icon_file, images, error)) return BrandingFailure::kIcon;
  std::vector<Resource> resources;
  if (!ReadResources(image, resources, error)) return BrandingFailure::kStub;
  if (branding.HasIcon() && !ReplaceIcon(resources, images)) {
    error = "holds too many images for the stub's free icon numbers";
    return BrandingFailure::kIcon;
  }
  if (branding.HasVersionInfo()) {
    auto version = MakeVersionResource(branding, original_filename);
    if (!version) {
      error = "the version texts do not fit a version resource (64 KB)";
      return BrandingFailure::kVersion;
    }
    ReplaceVersion(resources, std::move(*version));
  }
  // The resources are written into a copy, and image is replaced only on success, so a failed
  // write leaves the caller's image as it was.
  Bytes branded = image;
  if (!WriteResources(branded, resources, error)) return BrandingFailure::kStub;
  image = std::move(branded);
  return BrandingFailure::kNone;
}

}  // namespace pack
