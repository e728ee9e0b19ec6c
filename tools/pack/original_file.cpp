// Writing and checking the ".original" file.
#include "original_file.h"

#include <algorithm>

#include "file_io.h"
#include "ini_text.h"
#include "util/string_ops.h"

namespace pack {
namespace {

// A .original file is a few kilobytes; more is no settings file.
constexpr int64_t kMaxOriginalBytes = 1 << 20;
// Sections are written in this order. An [original] item whose section is not in this list is
// never written.
constexpr const char* kSectionOrder[] = {"OriginalSetup", "Directories", "UnInstall", "MsgBox", "AutoUpdate"};

// A file counts as the engine when its name contains '*'.
bool IsEngine(const SourceFile& file) { return file.name.find('*') != std::string::npos; }

}  // namespace

std::string OriginalFileName(const Project& project) {
  // The name is cut at the first dot. For example, "App.v2.info" gives "App.original", and a name
  // with no dot gets ".original" added to the whole of it.
  const std::string& info = project.info_file_name;
  return info.substr(0, info.find('.')) + ".original";
}

std::string OriginalFileText(const Project& project) {
  // VersionOriginal always comes first, under [OriginalSetup], taken from the release version.
  std::string text =
      "[OriginalSetup]\r\nVersionOriginal=" + std::to_string(project.ReleaseVersion()) + "\r\n";
  for (const char* section : kSectionOrder) {
    // [OriginalSetup] is already open, so its header is never repeated. For any other section, the
    // header is written at its first item, and a section with no items is left out.
    bool started = std::string(section) == "OriginalSetup";
    for (const OriginalKey& item : project.original) {
      if (item.section != section) continue;
      // std::exchange hands back the old flag and sets it, so only the first item of each section
      // adds the header.
      if (!std::exchange(started, true)) text += "\r\n[" + item.section + "]\r\n";
      text += item.key + "=" + item.value + "\r\n";
    }
  }
  return text;
}

Status PackOriginalFile(const Project& project, std::vector<SourceFile>& files,
                        std::vector<std::string>& warnings) {
  // Without InfoFileName there is no name for the file: an [original] section is an error, and
  // otherwise there is nothing to do.
  if (project.info_file_name.empty()) {
    if (project.has_original)
      return InputError(
          "[original] needs [agent] InfoFileName: the agent finds its .original file by that name");
    return Ok();
  }
  const std::string name = OriginalFileName(project);
  // The name is matched without regard to case against each file's shown name.
  const auto packed = std::find_if(files.begin(), files.end(), [&](const SourceFile& file) {
    return SameTextNoCase(file.shown_name, name);
  });
  const int64_t version = project.ReleaseVersion();
  if (project.has_original) {
    // A file in the folder and an [original] section would give two copies of the same file, so
    // this is refused.
    if (packed != files.end())
      return InputError("the files folder holds " + name +
                        ", and [original] has the builder write it: keep one "
                        "(the builder's carries VersionOriginal = [publish] version)");
    if (version == 0)
      return InputError(
          "[original] needs [publish] version: the .original file's VersionOriginal is the release's "
          "version");
    SourceFile file;
    file.name = file.shown_name = name;
    file.content = OriginalFileText(project);
    file.size = file.content->size();
    // The newest date among the files: the same inputs give the same bytes.
    for (const SourceFile& other : files) file.dos_date = std::max(file.dos_date, other.dos_date);
    const auto engine = std::find_if(files.begin(), files.end(), IsEngine);
    // The file is inserted before the first engine file, or at the end when there is none.
    files.insert(engine, std::move(file));
    return Ok();
  }
  if (packed == files.end()) return Ok();
  // Reading is capped at kMaxOriginalBytes. A missing VersionOriginal key reads as 0, which
  // differs from any nonzero release version.
  auto text = ReadWholeFile(packed->path, kMaxOriginalBytes);
  if (!text) return text.error();
  const int64_t written = IniText(*text).ReadInt64("OriginalSetup", "VersionOriginal", 0);
  // With no release version to compare against, a mismatch cannot be detected, so only a warning
  // is given.
  if (version == 0) {
    warnings.push_back(
        name + " among the files says VersionOriginal=" + std::to_string(written) +
        ", and the project gives no [publish] version to check it against: raise it with every "
        "release, or let the builder write it ([original] section)");
    return Ok();
  }
  if (written != version)
    return InputError(ShownPath(packed->path) + " says VersionOriginal=" + std::to_string(written) +
                      ", but this is release " + std::to_string(version) +
                      " ([publish] version): the installed "
                      "agent would report version " +
                      std::to_string(written) +
                      " and be offered this release "
                      "again; let the builder write the file ([original] section) or set VersionOriginal=" +
                      std::to_string(version));
  return Ok();
}

}  // namespace pack
