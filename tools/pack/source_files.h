// The files a package installs: the plain files of one folder, their names
// in the package's code page, sizes and dates, in the order they are packed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pack_error.h"
#include "project.h"

namespace pack {

struct SourceFile {
  std::string name;        // as stored: in the code page, the engine with its marker
  std::string shown_name;  // UTF-8, for messages
  std::filesystem::path path;
  uint64_t size = 0;
  uint32_t dos_date = 0;
  // A file the builder makes (the agent's .original file): packed from
  // here instead of `path`.
  std::optional<std::string> content;
};

// Lists `folder` for the project: plain files in name order with the engine
// last. Refuses (an input error) sub-folders, links and other special
// files, names Windows or the code page cannot hold, names that differ only
// in case, and a folder without the engine. Dates later than `latest_date`
// (seconds since 1970) are written as that date.
Result<std::vector<SourceFile>> CollectSourceFiles(const Project& project,
                                                   const std::filesystem::path& folder,
                                                   std::optional<int64_t> latest_date);

}  // namespace pack
