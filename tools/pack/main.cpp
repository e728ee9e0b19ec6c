// dunvex-pack: makes setup files from the stub, a project description and a
// folder of files, and describes existing ones.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "build_summary.h"
#include "file_io.h"
#include "package_info.h"
#include "package_writer.h"
#include "project.h"
#include "util/string_ops.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUsageError = 1;
constexpr int kInputError = 2;
constexpr int kWriteError = 3;

const char kExitCodes[] =
    "exit codes:\n"
    "  0  done (info: no damage found)\n"
    "  1  usage: an unknown command or option, a missing argument\n"
    "  2  bad input: the project, the stub, the icon or a file is refused or cannot\n"
    "     be read; info: the file cannot be opened or holds no package\n"
    "  3  an output file cannot be written (the previous one is left as it was)\n"
    "  4  info: the package is damaged (cut short, a part missing, a checksum or an\n"
    "     entry bad)\n";

const char kBuildHelp[] =
    "usage: dunvex-pack build PROJECT --stub STUB --output SETUP [--files FOLDER]\n"
    "                         [--seed N] [--quiet]\n"
    "\n"
    "Makes the setup file SETUP from the stub STUB (DunvexStub.exe), the project\n"
    "description PROJECT (docs/project-format.md) and the files of its [package]\n"
    "files folder, or FOLDER. A project with a part_size makes SETUP, SETUP.002,\n"
    "SETUP.003 ... (a final .001 of SETUP is kept for part 1 only).\n"
    "\n"
    "  --stub STUB      the stub program; it is read, never changed\n"
    "  --output SETUP   the setup file (-o); written beside as SETUP.dunvex-tmp and\n"
    "                   renamed when complete, so a failed build keeps the old one\n"
    "  --files FOLDER   the files to install, instead of the project's files key\n"
    "  --seed N         another encoding of the stored tokens (1 to 4294967295);\n"
    "                   without it the same inputs always give the same bytes\n"
    "  --quiet          no summary and no progress; errors and warnings only (-q)\n"
    "\n"
    "File dates are the files' modification times in local time; with the\n"
    "environment variable SOURCE_DATE_EPOCH (seconds since 1970) later dates are\n"
    "stored as that date.\n";

const char kInfoHelp[] =
    "usage: dunvex-pack info SETUP\n"
    "\n"
    "Prints the trailer, the flags, the lists (tokens masked), every entry with\n"
    "its size and date, and the checksum verdict of every part, and checks that\n"
    "every entry inflates.\n";

std::string Help() {
  return std::string(
             "usage:\n"
             "  dunvex-pack build PROJECT --stub STUB --output SETUP [--files FOLDER] [--seed N] [--quiet]\n"
             "  dunvex-pack info SETUP\n"
             "  dunvex-pack help [build|info]   dunvex-pack --version\n"
             "\n"
             "build   makes a setup file from the stub, the project and its files\n"
             "info    describes a setup file and checks it\n"
             "\n") +
         kExitCodes;
}

int Usage(const std::string& message, const char* help) {
  std::cerr << "dunvex-pack: " << message << "\n\n" << help << "\nMore: dunvex-pack help\n";
  return kUsageError;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// Progress on standard error once packing takes more than a moment: a line
// rewritten in place on a terminal, a line every few seconds in a log.
class ProgressReport {
 public:
  ProgressReport() : start_(Clock::now()), last_(start_), terminal_(StderrIsTerminal()) {}
  ~ProgressReport() {
    if (shown_ && terminal_) std::cerr << "\r" << std::string(72, ' ') << "\r" << std::flush;
  }
  void operator()(const pack::BuildProgress& progress) {
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < (terminal_ ? kTerminalStep : kLogStep))
      return;
    last_ = now;
    shown_ = true;
    char line[128];
    std::snprintf(
        line, sizeof line, "packing: %3d%%  %.1f of %.1f MB, %u of %u files",
        progress.total_bytes ? static_cast<int>(100 * progress.done_bytes / progress.total_bytes) : 100,
        static_cast<double>(progress.done_bytes) / 1e6, static_cast<double>(progress.total_bytes) / 1e6,
        progress.done_files, progress.total_files);
    std::cerr << (terminal_ ? "\r" : "") << line << (terminal_ ? "" : "\n") << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kTerminalStep = std::chrono::milliseconds(200);
  static constexpr auto kLogStep = std::chrono::seconds(5);
  Clock::time_point start_;
  Clock::time_point last_;
  bool terminal_;
  bool shown_ = false;
};

void PrintWarnings(const std::string& where, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings)
    std::cerr << "dunvex-pack: warning: " << where << warning << "\n";
}

int Build(int argc, char** argv) {
  pack::BuildRequest request;
  std::string project_path;
  std::string files_override;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    std::string seed;
    if (IsHelp(arg) && arg != "help") {
      std::cout << kBuildHelp << "\n" << kExitCodes;
      return 0;
    } else if (arg == "--stub") {
      if (!next(request.stub_path)) return Usage("--stub needs a path", kBuildHelp);
    } else if (arg == "--output" || arg == "-o") {
      if (!next(request.output_path)) return Usage("--output needs a path", kBuildHelp);
    } else if (arg == "--files") {
      if (!next(files_override)) return Usage("--files needs a folder", kBuildHelp);
    } else if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else if (arg == "--seed") {
      auto value = next(seed) ? ParseInt64(seed) : std::nullopt;
      if (!value || *value < 1 || *value > 0xFFFFFFFF)
        return Usage("--seed needs a number from 1 to 4294967295, not " + (seed.empty() ? "nothing" : seed),
                     kBuildHelp);
      request.seed = static_cast<uint32_t>(*value);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg, kBuildHelp);
    } else if (project_path.empty()) {
      project_path = arg;
    } else {
      return Usage("more than one project given: " + project_path + " and " + arg, kBuildHelp);
    }
  }
  if (project_path.empty() || request.stub_path.empty() || request.output_path.empty())
    return Usage("build needs PROJECT, --stub and --output", kBuildHelp);

  std::ifstream in(project_path, std::ios::binary);
  if (!in) {
    std::cerr << "dunvex-pack: cannot read " << project_path << ": " << pack::LastErrorReason() << "\n";
    return kInputError;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::vector<std::string> warnings;
  auto project = pack::ParseProject(text.str(), error, &warnings);
  PrintWarnings(project_path + ": ", warnings);
  if (!project) {
    std::cerr << "dunvex-pack: " << project_path << ": " << error << "\n";
    return kInputError;
  }
  // Paths in the project are relative to the project file.
  const fs::path project_folder = fs::path(project_path).parent_path();
  auto resolve = [&](const std::string& path) {
    const fs::path p(path);
    return (p.is_relative() ? project_folder / p : p).string();
  };
  if (!files_override.empty())
    request.files_folder = files_override;
  else if (!project->files_folder.empty())
    request.files_folder = resolve(project->files_folder);
  if (project->branding.HasIcon()) project->branding.icon = resolve(project->branding.icon);
  request.project = *project;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) request.latest_date = ParseInt64(epoch);

  ProgressReport report;
  if (!quiet) request.progress = [&report](const pack::BuildProgress& progress) { report(progress); };
  pack::BuildResult result;
  const bool built = pack::BuildPackage(request, result, error);
  request.progress = nullptr;
  if (!built) {
    std::cerr << "dunvex-pack: " << (error.starts_with("line ") ? project_path + ": " : "") << error << "\n";
    return result.failure == pack::BuildFailure::kWrite ? kWriteError : kInputError;
  }
  PrintWarnings("", result.warnings);
  if (!quiet) std::cout << pack::BuildSummary(result, request.project);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (IsHelp(command)) {
    const std::string topic = argc > 2 ? argv[2] : "";
    if (topic == "build")
      std::cout << kBuildHelp << "\n" << kExitCodes;
    else if (topic == "info")
      std::cout << kInfoHelp << "\n" << kExitCodes;
    else
      std::cout << Help();
    return 0;
  }
  if (command == "--version" || command == "-V" || command == "version") {
    std::cout << "dunvex-pack " << DUNVEX_VERSION << "\n";
    return 0;
  }
  if (command == "build") return Build(argc, argv);
  if (command == "info") {
    if (argc == 3 && (IsHelp(argv[2]) && std::string(argv[2]) != "help")) {
      std::cout << kInfoHelp << "\n" << kExitCodes;
      return 0;
    }
    if (argc != 3) return Usage("info needs one SETUP file", kInfoHelp);
    return pack::PrintPackageInfo(argv[2], std::cout);
  }
  return Usage(command.empty() ? "no command given" : "unknown command " + command, Help().c_str());
}
