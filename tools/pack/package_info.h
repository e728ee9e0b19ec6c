// "dunvex-pack info": a readable account of a setup file.
#pragma once

#include <ostream>
#include <string>

namespace pack {

// Prints trailer, flags, lists (tokens masked), entries and the checksum
// verdict of every part. Returns 0 when no damage was found, 4 when the
// package is damaged (cut short, a part missing, a checksum or an entry bad),
// 2 when the file cannot be opened or holds no package.
int PrintPackageInfo(const std::string& path, std::ostream& out);

}  // namespace pack
