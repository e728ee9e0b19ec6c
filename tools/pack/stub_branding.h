// Branding a stub image: the publisher's icon and version information
// written into the resources of the copy of the stub that starts a setup
// file. The stub file itself is never changed.
#pragma once

#include <span>
#include <string>

#include "byte_view.h"
#include "project.h"

namespace pack {

enum class BrandingFailure { kNone, kIcon, kVersion, kStub };

// Replaces the image's main icon group (the first one, "MAINICON" in our
// stub) with the icon file's images and its version resource with one made
// from the branding; the manifest and every other resource stay. On failure
// the image is unchanged and `error` says why: for kIcon a continuation of
// "the icon FILE ", for kStub of "the stub cannot carry the branding: ".
BrandingFailure BrandStubImage(Bytes& image, const Branding& branding, std::span<const uint8_t> icon_file,
                               const std::string& original_filename, std::string& error);

}  // namespace pack
