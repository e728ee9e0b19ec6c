// Formatting the build summary.
#include "build_summary.h"

#include <cstdio>

#include "choices.h"

namespace pack {
namespace {

// kChecked prints the checksum as eight upper-case hex digits, so 0x1A2B3C4D gives "checksum
// 0x1A2B3C4D". The other two cases give fixed reasons instead. The final "" is reached only for a
// value outside the three listed cases.
std::string ChecksumText(ChecksumUse use, uint32_t checksum) {
  switch (use) {
    case ChecksumUse::kChecked: {
      char text[32];
      std::snprintf(text, sizeof text, "checksum 0x%08X", checksum);
      return text;
    }
    case ChecksumUse::kSwitchedOff:
      return "no checksum (checksum = no)";
    case ChecksumUse::kAboveLimit:
      return "no checksum (above 50 MB: the stub checks none)";
  }
  return "";
}

// Rounds to one decimal: part 250 of whole 1000 gives "25.0%". The caller must rule out whole ==
// 0, which BuildSummary does by checking input_bytes first.
std::string Percent(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// Only a count of exactly 1 takes the singular. Counts are grouped, so 1 gives "1 file" and 1234
// gives "1,234 files".
std::string Plural(uint64_t count, const char* one, const char* many) {
  return GroupedNumber(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Each line starts with a label padded to ten columns. The packed line opens a parenthesis in both
// the LZMA and the zlib/stored branch, and a single ")\n" closes it further down.
std::string BuildSummary(const BuildResult& result, const Project& project) {
  std::string text;
  text += "files:    " + Plural(result.files_count, "file", "files") + ", " +
          Plural(result.input_bytes, "byte", "bytes") + "\n";
  text += "packed:   " + Plural(result.entries, "entry", "entries") + ", " +
          GroupedNumber(result.entry_bytes) + " bytes with their headers";
  // Skipped for empty input, so Percent never divides by zero.
  if (result.input_bytes > 0)
    text += " = " + Percent(result.entry_bytes, result.input_bytes) + " of the files";
  // Any LZMA stream means LZMA was used. Otherwise the project's compress flag chooses between
  // naming the zlib level and calling the entries stored.
  if (result.lzma_streams > 0)
    text += " (LZMA, dictionary " + GroupedNumber(result.lzma_dictionary) + " bytes, " +
            (project.solid ? "solid: " + Plural(result.lzma_streams, "stream", "streams")
                           : "one stream per file");
  else
    text += project.compress ? " (zlib level " + std::to_string(project.level) : " (stored";
  // Entries that did not shrink are noted only when compression was asked for; without it every
  // entry is stored anyway.
  if (project.compress && result.stored_entries > 0)
    text += "; " + Plural(result.stored_entries, "entry", "entries") + " stored as they did not shrink";
  // Closes the parenthesis that either branch above left open.
  text += ")\n";
  text += "stub:     " + GroupedNumber(result.stub_bytes) + " bytes" +
          (project.branding.HasIcon() || project.branding.HasVersionInfo() ? " (branded)" : "") +
          ", header lists " + GroupedNumber(result.header_list_bytes) + " bytes\n";
  // part_sizes, checksum_use and part_checksums are indexed in step with parts, so each needs an
  // element for every part. A single part gets one line and returns early. Every other count,
  // including zero, takes the multi-part form below.
  if (result.parts.size() == 1) {
    text += "output:   " + result.parts[0] + ", " + GroupedNumber(result.part_sizes[0]) + " bytes, " +
            ChecksumText(result.checksum_use[0], result.part_checksums[0]) + "\n";
    return text;
  }
  // The total of all part sizes heads the list, and a line per part follows it.
  uint64_t total = 0;
  for (uint64_t size : result.part_sizes) total += size;
  text +=
      "output:   " + Plural(result.parts.size(), "part", "parts") + ", " + GroupedNumber(total) + " bytes\n";
  for (size_t i = 0; i < result.parts.size(); ++i)
    text += "  " + result.parts[i] + "  " + GroupedNumber(result.part_sizes[i]) + " bytes, " +
            ChecksumText(result.checksum_use[i], result.part_checksums[i]) + "\n";
  return text;
}

}  // namespace pack
