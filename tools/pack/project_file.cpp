// Reading a project file and resolving its paths.
#include "project_file.h"

#include <filesystem>

#include "file_io.h"
#include "unicode_text.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// The most a project file may hold: far more than any project needs.
constexpr int64_t kMaxProjectBytes = 16 << 20;

// Empty paths are left empty so that an unset key does not become the folder itself; absolute
// paths are kept as written, and relative ones are joined to the project file's folder and passed
// through ShownPath.
void Resolve(const fs::path& folder, std::string& path) {
  if (path.empty()) return;
  const fs::path p = fs::u8path(path);
  if (p.is_relative()) path = ShownPath(folder / p);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

}  // namespace

Result<std::string> ProjectText(const std::string& bytes) {
  // After a UTF-8 mark the rest is returned without any check that it is UTF-8; ParseProject
  // reports bad text later.
  if (bytes.starts_with(kUtf8Mark)) return bytes.substr(kUtf8Mark.size());
  const bool little = bytes.starts_with(kUtf16LittleMark);
  // With neither mark the bytes count as UTF-8, unless exactly one of the first two bytes is zero,
  // the pattern of UTF-16 text that starts with an ASCII character. A file of one byte, or one
  // starting with two zeros, passes as UTF-8.
  if (!little && !bytes.starts_with(kUtf16BigMark)) {
    // UTF-16 without a mark: a zero byte in every other place.
    if (bytes.size() >= 2 && (bytes[0] == 0) != (bytes[1] == 0))
      return InputError(
          "the file looks like UTF-16 without a byte-order mark: save it as UTF-8, or as UTF-16 "
          "with a byte-order mark");
    return bytes;
  }
  // Each UTF-16 unit takes two bytes, so an odd count means the last unit is cut.
  if (bytes.size() % 2 != 0) return InputError("the UTF-16 file has an odd number of bytes: it is cut short");
  std::u16string units;
  // Starts at 2 to skip the mark. With the bytes 0x41 0x00, the little-endian order gives the unit
  // 0x0041 and the big-endian order gives 0x4100.
  for (size_t i = 2; i < bytes.size(); i += 2) {
    const auto first = static_cast<uint8_t>(bytes[i]);
    const auto second = static_cast<uint8_t>(bytes[i + 1]);
    units += static_cast<char16_t>(little ? second << 8 | first : first << 8 | second);
  }
  auto text = Utf16ToUtf8(units);
  if (!text) return InputError("the UTF-16 file holds an unpaired surrogate: it is damaged");
  return std::move(*text);
}

Result<Project> LoadProjectFile(const std::string& path, std::vector<std::string>& warnings,
                                const std::vector<ProjectSetting>& settings) {
  // Reading stops at kMaxProjectBytes, and a read error is returned without the path prefix that
  // the other failures get.
  auto bytes = ReadWholeFile(fs::u8path(path), kMaxProjectBytes);
  if (!bytes) return bytes.error();
  auto text = ProjectText(*bytes);
  if (!text) return InputError(path + ": " + text.error().message);
  // Warnings are gathered apart so that each can get the path prefix; they are handed on even when
  // the parse then fails.
  std::vector<std::string> parse_warnings;
  auto project = ParseProject(*text, &parse_warnings, settings);
  for (const std::string& warning : parse_warnings) warnings.push_back(path + ": " + warning);
  if (!project) return InputError(path + ": " + project.error().message);
  // Paths in the project are relative to the project file.
  const fs::path folder = fs::u8path(path).parent_path();
  Resolve(folder, project->files_folder);
  Resolve(folder, project->branding.icon);
  Resolve(folder, project->web_full_setup);
  Resolve(folder, project->publish.key);
  Resolve(folder, project->publish.release_notes);
  for (std::string& key : project->release_keys) Resolve(folder, key);
  return project;
}

}  // namespace pack
