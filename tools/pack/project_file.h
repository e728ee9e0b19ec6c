// Loading a project file for a command: the text read, parsed, and every
// path in it made relative to the project file's folder.
#pragma once

#include <string>
#include <vector>

#include "pack_error.h"
#include "project.h"

namespace pack {

// The project at `path`; warnings go to `warnings`. A failure names the file.
Result<Project> LoadProjectFile(const std::string& path, std::vector<std::string>& warnings);

}  // namespace pack
