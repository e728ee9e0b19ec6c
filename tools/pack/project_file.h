// Loading a project file for a command: the text read, parsed, and every
// path in it made relative to the project file's folder.
#pragma once

#include <string>
#include <vector>

#include "pack_error.h"
#include "project.h"

namespace pack {

// The text of a project file as UTF-8: UTF-8 with or without a byte-order
// mark, or UTF-16 (either byte order) with one.
Result<std::string> ProjectText(const std::string& bytes);

// The project at `path` with the command line's settings; warnings go to
// `warnings`. A failure names the file.
Result<Project> LoadProjectFile(const std::string& path, std::vector<std::string>& warnings,
                                const std::vector<ProjectSetting>& settings = {});

}  // namespace pack
