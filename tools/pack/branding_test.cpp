// Branding on the host: icon files read with every bound checked, resources
// written into a PE image and read back, and damaged inputs that must give a
// message, never a crash (the sanitizers watch).
#include <gtest/gtest.h>

#include <algorithm>

#include "icon_file.h"
#include "image_fixture.h"
#include "pe_resources.h"
#include "stub_branding.h"
#include "util/narrow.h"

namespace {

using pack::Bytes;
using pack::Resource;

// After branding, the manifest must come back byte for byte. The `sizeof - 1` used with this text
// leaves out its terminating NUL.
constexpr char kManifest[] = "<assembly>requireAdministrator</assembly>";

// Reads a little-endian 32-bit value without a bounds check, so the caller must keep `at + 3`
// inside `b`.
uint32_t Load32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Returns the first resource whose type is the numeric `type` and whose name equals `name`.
// Resources with named types are skipped, and null is returned when nothing matches.
const Resource* Find(const std::vector<Resource>& resources, uint16_t type, const pack::ResourceId& name) {
  for (const Resource& r : resources)
    if (!r.type.IsName() && r.type.id == type && r.name == name) return &r;
  return nullptr;
}

// A stub-like image with a manifest, a main icon of two images and a
// version resource, as the stub's resource script makes them.
Bytes StubImage(bool relocations = true) {
  Bytes image = fixture::PeImage(relocations);
  std::vector<pack::IconImage> images;
  std::string error;
  EXPECT_TRUE(pack::ParseIconFile(fixture::IconFile({16, 32}, 7), images, error)) << error;
  // Five resources, all with language 0x409. MakeIconGroup numbers the group's images from 1,
  // matching the two icon resources. The version data is 100 'v' bytes, which the icon-only test
  // expects to find unchanged.
  std::vector<Resource> resources = {
      {{{}, pack::kManifestType}, {{}, 1}, 0x409, 0, Bytes(kManifest, kManifest + sizeof kManifest - 1)},
      {{{}, pack::kIconGroupType}, {u"MAINICON", 0}, 0x409, 0, pack::MakeIconGroup(images, 1)},
      {{{}, pack::kIconType}, {{}, 1}, 0x409, 0, images[0].data},
      {{{}, pack::kIconType}, {{}, 2}, 0x409, 0, images[1].data},
      {{{}, pack::kVersionType}, {{}, 1}, 0x409, 0, Bytes(100, 'v')},
  };
  EXPECT_TRUE(pack::WriteResources(image, resources, error)) << error;
  return image;
}

// The product name holds a non-ASCII letter so that the version check at 434 shows it was
// converted to UTF-16 correctly.
pack::Branding FullBranding() {
  pack::Branding b;
  b.icon = "app.ico";
  b.product_name = "Beispiel Ä";
  b.company = "Example Ltd";
  b.version = "1.2.3.4";
  b.version_numbers = {1, 2, 3, 4};
  b.description = "Example Setup";
  return b;
}

// Joins byte pairs little-endian, so 0x41 0x00 becomes u'A'. An odd last byte is dropped.
std::u16string Utf16(const Bytes& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  return text;
}

}  // namespace

TEST(Branding, ReplacesIconAndVersionAndKeepsTheRest) {
  for (bool relocations : {true, false}) {
    SCOPED_TRACE(relocations ? "relocations after the resources" : "resources last");
    Bytes image = StubImage(relocations);
    // Section headers are 40 bytes each, so this reads the second section's PointerToRawData (at
    // +20). That is where the relocations begin before branding.
    const uint32_t old_raw = Load32(image, fixture::kSectionTable + 40 + 20);
    const Bytes relocation_block = relocations ? Bytes(image.begin() + Narrow<std::ptrdiff_t>(old_raw),
                                                       image.begin() + Narrow<std::ptrdiff_t>(old_raw) + 12)
                                               : Bytes();
    // Large enough to move the relocations by several pages.
    const Bytes icon = fixture::IconFile({48, 0}, 3);
    std::string error;
    ASSERT_EQ(pack::BrandStubImage(image, FullBranding(), icon, "Setup.exe", error),
              pack::BrandingFailure::kNone)
        << error;

    std::vector<Resource> resources;
    ASSERT_TRUE(pack::ReadResources(image, resources, error)) << error;
    const Resource* manifest = Find(resources, pack::kManifestType, {{}, 1});
    ASSERT_TRUE(manifest);
    EXPECT_EQ(std::string(manifest->data.begin(), manifest->data.end()), kManifest);
    const Resource* group = Find(resources, pack::kIconGroupType, {u"MAINICON", 0});
    ASSERT_TRUE(group);
    std::vector<pack::IconImage> images;
    ASSERT_TRUE(pack::ParseIconFile(icon, images, error));
    // The old images are gone, the new ones take their numbers.
    EXPECT_EQ(pack::IconGroupIds(group->data), (std::vector<uint16_t>{1, 2}));
    // Type 3 is RT_ICON. Exactly two icon resources must remain, which shows the old images were
    // replaced rather than kept next to the new ones.
    EXPECT_EQ(
        std::count_if(resources.begin(), resources.end(), [](const Resource& r) { return r.type.id == 3; }),
        2);
    EXPECT_EQ(Find(resources, pack::kIconType, {{}, 2})->data, images[1].data);
    // Planes and bits per pixel come from the images when the file leaves them 0.
    EXPECT_EQ(group->data[6 + 14 + 4], 1);
    EXPECT_EQ(group->data[6 + 14 + 6], 32);
    const std::u16string version = Utf16(Find(resources, pack::kVersionType, {{}, 1})->data);
    // 040904B0 is language 0x409 with code page 0x4B0 (UTF-16).
    for (const char16_t* text : {u"ProductName", u"Beispiel \u00C4", u"CompanyName", u"1.2.3.4",
                                 u"OriginalFilename", u"Setup.exe", u"040904B0", u"Translation"})
      EXPECT_NE(version.find(text), std::u16string::npos);

    // Headers follow the new sizes; the relocations moved with their directory.
    const uint32_t resources_size = Load32(image, fixture::kDataDirectories + 16 + 4);
    // Data directory 2 (the resources) has its size at +4. The first section's VirtualSize must
    // equal it.
    EXPECT_EQ(Load32(image, fixture::kSectionTable + 8), resources_size);
    if (relocations) {
      const uint32_t relocation_rva = Load32(image, fixture::kDataDirectories + 40);
      // The relocations follow the resources, whose section starts at 0x1000, and are rounded up
      // to the next page. For example, a size of 0x2345 gives (0x3345 + 0xFFF) / 0x1000 * 0x1000 =
      // 0x4000.
      EXPECT_EQ(relocation_rva, (0x1000 + resources_size + 0xFFF) / 0x1000 * 0x1000);
      EXPECT_EQ(Load32(image, fixture::kSectionTable + 40 + 12), relocation_rva);
      const uint32_t raw = Load32(image, fixture::kSectionTable + 40 + 20);
      EXPECT_EQ(Bytes(image.begin() + Narrow<std::ptrdiff_t>(raw),
                      image.begin() + Narrow<std::ptrdiff_t>(raw) + 12),
                relocation_block);
      // Optional header offset 56 is SizeOfImage, which must end one page after the relocations'
      // start.
      EXPECT_EQ(Load32(image, fixture::kOptionalHeader + 56), relocation_rva + 0x1000);
      // The relocation section takes one 0x200-byte file-alignment unit and ends the file.
      EXPECT_EQ(image.size(), raw + 0x200u);
    }
    // The package end offset's bytes and the header position stay.
    EXPECT_EQ(Load32(image, 0x3C), 256u);
    EXPECT_EQ(Load32(image, 248) | Load32(image, 252), 0u);
  }
}

// Branding with only an icon must leave the version resource byte for byte.
TEST(Branding, AnIconAloneKeepsTheStubsVersion) {
  Bytes image = StubImage();
  pack::Branding branding;
  branding.icon = "a.ico";
  std::string error;
  ASSERT_EQ(pack::BrandStubImage(image, branding, fixture::IconFile({32}), "S.exe", error),
            pack::BrandingFailure::kNone);
  std::vector<Resource> resources;
  ASSERT_TRUE(pack::ReadResources(image, resources, error));
  EXPECT_EQ(Find(resources, pack::kVersionType, {{}, 1})->data, Bytes(100, 'v'));
}

// The icon file has a 6-byte header followed by 16-byte entries. Each entry holds its image size
// at +8 and its image offset at +12, and the first image starts at 6 + 32. The cases below damage
// these fields.
TEST(Branding, DamagedIconFilesAreRefused) {
  const Bytes good = fixture::IconFile({16, 32});
  auto changed = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    const char* error_start;
  } cases[] = {
      {"empty", {}, "is no icon file"},
      {"a bitmap file", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}, "is no icon file"},
      {"a cursor", changed(2, {2}), "is a cursor file"},
      {"no images", changed(4, {0}), "holds no image"},
      {"more images than entries", changed(4, {0xFF, 0xFF}),
       "is damaged: its directory of 65535 images runs past"},
      {"an image past the end", changed(6 + 16 + 12, {0xF0, 0xFF, 0, 0}), "is damaged: image 2 of 2"},
      {"an image of 0 bytes", changed(6 + 8, {0, 0, 0, 0}), "is damaged: image 1 of 2"},
      {"an image inside the directory", changed(6 + 12, {6, 0, 0, 0}), "is damaged: image 1 of 2"},
      {"an image that is no bitmap", changed(6 + 32, {1, 0, 0, 0}),
       "is damaged: image 1 of 2 is neither a PNG"},
      {"cut short", Bytes(good.begin(), good.end() - 1), "is damaged: image 2 of 2"},
  };
  for (const auto& c : cases) {
    std::vector<pack::IconImage> images;
    std::string error;
    EXPECT_FALSE(pack::ParseIconFile(c.file, images, error)) << c.what;
    // `rfind(x, 0) == 0` checks that the message starts with `x`.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.what << ": " << error;
    Bytes image = StubImage();
    const Bytes before = image;
    // A refused icon must give kIcon and leave the stub image exactly as it was.
    EXPECT_EQ(pack::BrandStubImage(image, FullBranding(), c.file, "S.exe", error),
              pack::BrandingFailure::kIcon);
    EXPECT_EQ(image, before) << c.what;
  }
  // Every shorter piece of a good file is refused too.
  for (size_t length = 0; length < good.size(); ++length) {
    std::vector<pack::IconImage> images;
    std::string error;
    // Every proper prefix of the good file, the empty one included, must be refused.
    EXPECT_FALSE(pack::ParseIconFile(std::span(good).first(length), images, error)) << length;
  }
}

TEST(Branding, StubsThatCannotCarryItAreRefused) {
  // Each case writes its bytes into a fresh stub. The offsets are the certificate directory's
  // size, the file header's symbol-table pointer, the relocation directory's address, a byte of
  // the PE signature, the second section's raw offset, the file alignment and the section count.
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    const char* error_start;
  } cases[] = {
      {"signed", fixture::kDataDirectories + 4 * 8 + 4, {0x10}, "it is signed"},
      {"a symbol table", 256 + 12, {0x10}, "it carries a symbol table"},
      {"another section after the resources",
       fixture::kDataDirectories + 5 * 8 + 1,
       {0x70},
       "section 2 follows the resources and holds more than relocations"},
      {"no PE signature", 258, {'X'}, "it is no PE image"},
      {"a section outside the file",
       fixture::kSectionTable + 40 + 20,
       {0, 0x70},
       "section 2 lies outside the file"},
      {"an odd file alignment",
       fixture::kOptionalHeader + 36,
       {0x01, 0x03},
       "its section and file alignments"},
      {"too many sections", 262, {200}, "its section table is damaged"},
  };
  // Every case must fail with kStub, give a message starting as expected, and leave the image
  // untouched.
  for (const auto& c : cases) {
    Bytes image = StubImage();
    std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(c.at));
    const Bytes before = image;
    std::string error;
    EXPECT_EQ(pack::BrandStubImage(image, FullBranding(), fixture::IconFile({32}), "S.exe", error),
              pack::BrandingFailure::kStub)
        << c.what;
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.what << ": " << error;
    EXPECT_EQ(image, before);
  }
  Bytes image = StubImage();
  // A single byte after the last section is enough to refuse the stub, and the message gives the
  // count.
  image.push_back(0);
  std::string error;
  EXPECT_EQ(pack::BrandStubImage(image, FullBranding(), fixture::IconFile({32}), "S.exe", error),
            pack::BrandingFailure::kStub);
  EXPECT_EQ(error.rfind("it has 1 bytes after its last section", 0), 0u) << error;
}

// Every byte of the headers and the resource tree changed in turn: reading
// and branding either work or say why, and never touch memory they should not.
TEST(Branding, ChangedBytesNeverCrash) {
  const Bytes good = StubImage();
  const Bytes icon = fixture::IconFile({16});
  size_t refused = 0;
  // Each of the first 0x800 bytes takes each of three values in turn, for 6144 changed images.
  for (size_t at = 0; at < 0x800; ++at) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x81}}) {
      Bytes image = good;
      image[at] = value;
      std::vector<Resource> resources;
      std::string error;
      // The result is ignored; reading only has to survive a damaged image.
      pack::ReadResources(image, resources, error);
      std::string reason;
      // A refusal with an empty reason adds 1000000, so the check at 576 fails on even one such
      // refusal. A refusal with a reason adds 1.
      if (pack::BrandStubImage(image, FullBranding(), icon, "S.exe", reason) != pack::BrandingFailure::kNone)
        refused += reason.empty() ? size_t{1000000} : size_t{1};
    }
  }
  // At least one changed byte must lead to a refusal.
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, 1000000u) << "a refusal without a reason";
}
