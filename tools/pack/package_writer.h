// Writing a setup file: the stub (branded with the publisher's icon and
// version information when the project asks), the header lists, the file
// entries (zlib, or stored when they do not shrink; or LZMA streams, one per
// file or one for all: lzma_encoder.h), part files of a spanned
// package, the trailer of each part, the package end offset and the checksum.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pack_error.h"
#include "project.h"

namespace pack {

struct BuildProgress {
  uint64_t done_bytes = 0;  // of the files' contents
  uint64_t total_bytes = 0;
  uint32_t done_files = 0;
  uint32_t total_files = 0;
};

struct BuildRequest {
  std::string stub_path;
  std::string files_folder;  // resolved folder of the files (unused for a web stub)
  std::string output_path;   // part 1
  Project project;           // its branding icon resolved like files_folder
  // Randomness of the token encoding; 0 derives it from the project, so that
  // the same inputs give the same bytes.
  uint32_t seed = 0;
  // File dates later than this (seconds since 1970) are stored as this date.
  std::optional<int64_t> latest_date;
  // Called after every entry written.
  std::function<void(const BuildProgress&)> progress;
};

// How the stub checks a part.
enum class ChecksumUse { kChecked, kSwitchedOff, kAboveLimit };

struct BuildResult {
  std::vector<std::string> parts;
  std::vector<uint64_t> part_sizes;
  std::vector<uint32_t> part_checksums;  // as stored in each trailer
  std::vector<ChecksumUse> checksum_use;
  uint32_t files_count = 0;
  uint64_t entries = 0;
  uint64_t stored_entries = 0;  // written as they are: no compression, or zlib did not shrink them
  uint64_t input_bytes = 0;     // the files' contents
  uint64_t entry_bytes = 0;     // the entries as written, their headers included
  uint64_t stub_bytes = 0;      // the stub as written (branded)
  uint64_t header_list_bytes = 0;
  uint64_t lzma_streams = 0;                            // compression = lzma: the streams written
  uint32_t lzma_dictionary = 0;                         // and the largest dictionary among them
  uint32_t seed = 0;                                    // of the token encoding
  std::vector<std::pair<std::string, uint64_t>> files;  // name as shown and size, in the order packed
  std::vector<std::string> warnings;
};

// The built setup, or an input or write error. Everything is written to
// temporary files beside the outputs and renamed only when all parts are
// complete: on failure no output file has changed.
Result<BuildResult> BuildPackage(const BuildRequest& request);

// The path of part `number` (2, 3, ...) for the given part-1 path.
std::string PartPath(const std::string& part1_path, int number);

// The language block bytes for the project's sections.
std::string MakeLanguageBlock(const std::vector<LanguageSection>& languages);

// The token encoding's seed for a project when none is given: a hash of
// what the header lists hold.
uint32_t DerivedSeed(const Project& project);

}  // namespace pack
