// What the engine tests share: the installers that make-installers.sh built
// into the build tree (the examples of engines/ and the switch-reporting test
// installers), how each kind of installer is told to run silently, into a
// given folder, and how it uninstalls; and setup files carrying one of them
// as their engine.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <shlobj.h>  // after windows.h
// clang-format on

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "package_writer.h"
#include "programs.h"
#include "web_setups.h"
#include "wine_paths.h"

namespace engines {

namespace fs = std::filesystem;

struct InstallerKind {
  const char* name;         // "nsis" or "inno": the folder under <build>\engines
  const char* example;      // the example installer, without version and ".exe"
  const char* silent;       // the installer's own switches for a silent run
  const char* folder;       // the switch that names the installation folder
  const char* uninstaller;  // written into the installation folder
  const char* uninstall;    // its switches for a silent run that waits
};

inline constexpr InstallerKind kNsis{"nsis", "ExampleNsis", "/S", "/TargetDir=", "Uninstall.exe", "/S _?="};
inline constexpr InstallerKind kInno{"inno",  "ExampleInno",  "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART",
                                     "/DIR=", "unins000.exe", "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART"};

inline std::string EnginesDir() { return fixture::BuildDir() + "\\engines"; }

// Why the kind's installers were not built; empty when they were.
inline std::string UnavailableReason(const InstallerKind& kind) {
  const fs::path reason = fs::path(EnginesDir()) / (std::string(kind.name) + ".unavailable");
  if (fs::exists(reason))
    return std::string(kind.name) + " installers were not built: " + fixture::ReadAll(reason);
  if (!fs::exists(fs::path(EnginesDir()) / kind.name / "Switches.exe"))
    return std::string(kind.name) + " installers were not built (the engine_installers test makes them)";
  return "";
}

// An installer of the kind: "Switches.exe", or the example of version 1 or 2.
inline fs::path Installer(const InstallerKind& kind, const std::string& file) {
  return fs::path(EnginesDir()) / kind.name / file;
}
inline fs::path Example(const InstallerKind& kind, int version) {
  return Installer(kind, kind.example + std::to_string(version) + ".exe");
}
// The application tree of version 1 or 2 that the examples install.
inline fs::path AppTree(int version) { return fs::path(EnginesDir()) / ("app-v" + std::to_string(version)); }

// A setup file at `output` whose engine is `installer` (copied into a folder
// of its own beside the output, with the `extra` files: name and content),
// with the project's other choices.
inline fs::path BuildEngineSetup(pack::Project project, const fs::path& installer, const fs::path& output,
                                 const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  const fs::path files = output.parent_path() / (output.stem().string() + "-files");
  fs::remove_all(files);
  fs::create_directories(files);
  fs::copy_file(installer, files / installer.filename());
  for (const auto& [name, content] : extra) std::ofstream(files / name, std::ios::binary) << content;
  project.engine = installer.filename().string();
  return web::BuildSetup(project, files, output);
}

// The Start menu folder of the examples' shortcuts (for all users).
inline fs::path ShortcutFolder() {
  char programs[MAX_PATH] = {};
  ::SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
  return fs::path(programs) / "Dunvex Example";
}

// "key=value" lines that a switch-reporting installer appended; the value of
// the last line of `key`.
inline std::string Reported(const std::string& report, const std::string& key) {
  const size_t at = report.rfind(key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 1;
  return report.substr(start, report.find_first_of("\r\n", start) - start);
}

// Every file under `tree`, relative to it.
inline std::vector<fs::path> FilesUnder(const fs::path& tree) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), tree));
  return files;
}

}  // namespace engines
