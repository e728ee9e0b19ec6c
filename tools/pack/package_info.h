// "dunvex-pack info": a readable account of a setup file.
#pragma once

#include <ostream>
#include <string>

#include "pack_error.h"

namespace pack {

// Prints trailer, flags, lists (tokens masked), entries and the checksum
// verdict of every part. Returns done when no damage was found, damaged when
// the package is (cut short, a part missing, a checksum or an entry bad),
// an input failure when the file cannot be opened or holds no package.
ExitCode PrintPackageInfo(const std::string& path, std::ostream& out);

}  // namespace pack
