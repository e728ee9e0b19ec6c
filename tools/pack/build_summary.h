// The account dunvex-pack gives of a finished build.
#pragma once

#include <string>

#include "package_writer.h"

namespace pack {

// Files, input and output sizes, the compression ratio, every part with its
// size and checksum (or why it has none), one fact a line.
std::string BuildSummary(const BuildResult& result, const Project& project);

}  // namespace pack
