// The version resource (RT_VERSION) of a branded setup file: the fixed
// version numbers and the texts Windows shows in the file's properties.
#pragma once

#include <optional>
#include <string>

#include "byte_view.h"
#include "project.h"

namespace pack {

// A VS_VERSIONINFO for US English, Unicode (translation 0409 04B0), with the
// branding's texts (empty ones left out) and OriginalFilename. nullopt when
// the texts do not fit a resource (64 KB) or are not UTF-8.
std::optional<Bytes> MakeVersionResource(const Branding& branding, const std::string& original_filename);

}  // namespace pack
