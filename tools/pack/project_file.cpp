// Reading a project file and resolving its paths.
#include "project_file.h"

#include <filesystem>

#include "file_io.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// The most a project file may hold: far more than any project needs.
constexpr int64_t kMaxProjectBytes = 16 << 20;

void Resolve(const fs::path& folder, std::string& path) {
  if (path.empty()) return;
  const fs::path p = fs::u8path(path);
  if (p.is_relative()) path = ShownPath(folder / p);
}

}  // namespace

Result<Project> LoadProjectFile(const std::string& path, std::vector<std::string>& warnings) {
  auto text = ReadWholeFile(fs::u8path(path), kMaxProjectBytes);
  if (!text) return text.error();
  std::vector<std::string> parse_warnings;
  auto project = ParseProject(*text, &parse_warnings);
  for (const std::string& warning : parse_warnings) warnings.push_back(path + ": " + warning);
  if (!project) return InputError(path + ": " + project.error().message);
  // Paths in the project are relative to the project file.
  const fs::path folder = fs::u8path(path).parent_path();
  Resolve(folder, project->files_folder);
  Resolve(folder, project->branding.icon);
  Resolve(folder, project->web_full_setup);
  Resolve(folder, project->publish.key);
  for (std::string& key : project->release_keys) Resolve(folder, key);
  return project;
}

}  // namespace pack
