// The agent's ".original" file and the release's one version: the builder
// writes the file from the project's [original] section with VersionOriginal
// = [publish] version, or checks that a hand-written one among the files
// says the same version, so that an installation never reports an older
// version than it has (and is offered its own release again).
#pragma once

#include <string>
#include <vector>

#include "pack_error.h"
#include "project.h"
#include "source_files.h"

namespace pack {

// "App.original" for InfoFileName "App.info" (up to its first dot), as the
// agent looks for it.
std::string OriginalFileName(const Project& project);

// The file's text: INI with CRLF lines, VersionOriginal first.
std::string OriginalFileText(const Project& project);

// Adds the generated file to `files` (before the engine), or checks the
// VersionOriginal of one the files folder holds; warnings for what cannot
// be checked.
Status PackOriginalFile(const Project& project, std::vector<SourceFile>& files,
                        std::vector<std::string>& warnings);

}  // namespace pack
