// dunvex-pack: makes setup files from the stub, a project description and a
// folder of files, and describes existing ones.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "build_summary.h"
#include "choices.h"
#include "file_io.h"
#include "package_info.h"
#include "package_writer.h"
#include "project.h"
#include "publication.h"
#include "publication_info.h"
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
    "     entry bad); for a publication: an agent would not act on it\n";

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
    "       dunvex-pack info INFO|INFORM [--original FILE.original] [--agent AGENT]\n"
    "\n"
    "For a setup file: prints the trailer, the flags, the lists (tokens masked),\n"
    "every entry with its size and date, and the checksum verdict of every part,\n"
    "and checks that every entry inflates.\n"
    "\n"
    "For an INFO file: prints what an agent reads from it, checks the size and\n"
    "token of the update or INFORM file beside it, and with --original what the\n"
    "agent of that installation decides (GetOkToPerformAU code and reason; exit 4\n"
    "when it would not act). For an INFORM file: its token and notice.\n"
    "\n"
    "  --original FILE  the installation's .original file\n"
    "  --agent AGENT    the installed agent (or a setup) whose product token counts\n";

const char kPublishHelp[] =
    "usage: dunvex-pack publish PROJECT --output FOLDER [--setup SETUP]\n"
    "                           [--inform NOTICE --download-url URL] [--stamp N]\n"
    "\n"
    "Writes into FOLDER what the agents fetch from their update folder: the new\n"
    "setup, its INFO file (named by [agent] InfoFileName, with the setup's size, a\n"
    "new Stamp and the keys of the project's [publish] section) and, with --inform,\n"
    "the INFORM file with the notice for inform mode. The INFO file is written last.\n"
    "Upload the files in the same order. See docs/publishing.md.\n"
    "\n"
    "  --setup SETUP        the setup of the new version (dunvex-pack build)\n"
    "  --output FOLDER      the folder to write (-o); made when missing\n"
    "  --inform NOTICE      inform mode: the notice the agents show (RTF or text)\n"
    "  --download-url URL   inform mode: the page the notice's button opens\n"
    "  --stamp N            the Stamp (1 to 2147483647); else the clock's seconds,\n"
    "                       above the stamp of an INFO file already in FOLDER\n";

std::string Help() {
  return std::string(
             "usage:\n"
             "  dunvex-pack build PROJECT --stub STUB --output SETUP [--files FOLDER] [--seed N] [--quiet]\n"
             "  dunvex-pack publish PROJECT --output FOLDER [--setup SETUP] [--inform NOTICE]\n"
             "  dunvex-pack info SETUP|INFO|INFORM [--original FILE] [--agent AGENT]\n"
             "  dunvex-pack help [build|publish|info]   dunvex-pack --version\n"
             "\n"
             "build   makes a setup file from the stub, the project and its files\n"
             "publish writes a new version's update folder for the installed agents\n"
             "info    describes a setup file and checks it, or a publication's files\n"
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

// Reads and parses a project; prints the errors.
std::optional<pack::Project> LoadProject(const std::string& project_path) {
  std::ifstream in(project_path, std::ios::binary);
  if (!in) {
    std::cerr << "dunvex-pack: cannot read " << project_path << ": " << pack::LastErrorReason() << "\n";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::vector<std::string> warnings;
  auto project = pack::ParseProject(text.str(), error, &warnings);
  PrintWarnings(project_path + ": ", warnings);
  if (!project) std::cerr << "dunvex-pack: " << project_path << ": " << error << "\n";
  return project;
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

  auto project = LoadProject(project_path);
  if (!project) return kInputError;
  std::string error;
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

// Walks a command's arguments: the help option ends it with the command's
// help; `handle` takes every other argument, with a function that takes the
// option's value, and returns an exit code to end with or nullopt to go on.
using OptionValue = std::function<bool(std::string&)>;
std::optional<int> ReadOptions(
    int argc, char** argv, const char* help,
    const std::function<std::optional<int>(const std::string& arg, const OptionValue& value)>& handle) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (IsHelp(arg) && arg != "help") {
      std::cout << help << "\n" << kExitCodes;
      return 0;
    }
    const OptionValue value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    if (auto done = handle(arg, value)) return done;
  }
  return std::nullopt;
}

int Publish(int argc, char** argv) {
  pack::PublishRequest request;
  std::string project_path;
  const auto done =
      ReadOptions(argc, argv, kPublishHelp, [&](const std::string& arg, const OptionValue& next) {
        std::optional<int> usage;
        if (arg == "--setup") {
          if (!next(request.setup_path)) usage = Usage("--setup needs a path", kPublishHelp);
        } else if (arg == "--output" || arg == "-o") {
          if (!next(request.output_folder)) usage = Usage("--output needs a folder", kPublishHelp);
        } else if (arg == "--inform") {
          if (!next(request.notice_path)) usage = Usage("--inform needs the notice file", kPublishHelp);
        } else if (arg == "--download-url") {
          if (!next(request.inform_url)) usage = Usage("--download-url needs an address", kPublishHelp);
        } else if (arg == "--stamp") {
          std::string stamp;
          auto value = next(stamp) ? ParseInt64(stamp) : std::nullopt;
          if (!value || *value < 1 || *value > 0x7FFFFFFF)
            usage = Usage(
                "--stamp needs a number from 1 to 2147483647, not " + (stamp.empty() ? "nothing" : stamp),
                kPublishHelp);
          else
            request.stamp = static_cast<int32_t>(*value);
        } else if (!arg.empty() && arg[0] == '-') {
          usage = Usage("unknown option " + arg, kPublishHelp);
        } else if (project_path.empty()) {
          project_path = arg;
        } else {
          usage = Usage("more than one project given: " + project_path + " and " + arg, kPublishHelp);
        }
        return usage;
      });
  if (done) return *done;
  if (project_path.empty() || request.output_folder.empty())
    return Usage("publish needs PROJECT and --output", kPublishHelp);
  if (request.setup_path.empty() && request.notice_path.empty())
    return Usage("publish needs --setup, or --inform for inform mode", kPublishHelp);
  auto project = LoadProject(project_path);
  if (!project) return kInputError;
  request.project = *project;
  pack::PublishResult result;
  std::string error;
  if (!pack::Publish(request, result, error)) {
    std::cerr << "dunvex-pack: " << (error.starts_with("line ") ? project_path + ": " : "") << error << "\n";
    return result.write_failed ? kWriteError : kInputError;
  }
  std::cout << "published version " << project->publish.version << " (Stamp " << result.stamp << ", "
            << (result.inform_mode ? "inform" : "update") << " mode) into " << request.output_folder << ":\n";
  for (const auto& path : result.written)
    std::cout << "  " << path.filename().string() << "  " << pack::GroupedNumber(fs::file_size(path))
              << " bytes\n";
  std::cout << "upload them in this order (the INFO file last)\n";
  return 0;
}

int Info(int argc, char** argv) {
  pack::PublicationInfoRequest request;
  const auto done = ReadOptions(argc, argv, kInfoHelp, [&](const std::string& arg, const OptionValue& next) {
    std::optional<int> usage;
    if (arg == "--original") {
      if (!next(request.original_path)) usage = Usage("--original needs a file", kInfoHelp);
    } else if (arg == "--agent") {
      if (!next(request.agent_path)) usage = Usage("--agent needs a file", kInfoHelp);
    } else if (!arg.empty() && arg[0] == '-') {
      usage = Usage("unknown option " + arg, kInfoHelp);
    } else if (request.path.empty()) {
      request.path = arg;
    } else {
      usage = Usage("info takes one file, not " + request.path + " and " + arg, kInfoHelp);
    }
    return usage;
  });
  if (done) return *done;
  if (request.path.empty()) return Usage("info needs a SETUP, INFO or INFORM file", kInfoHelp);
  // A setup file starts with the executable's "MZ".
  std::ifstream in(request.path, std::ios::binary);
  char head[2] = {};
  in.read(head, 2);
  if (in && (head[0] != 'M' || head[1] != 'Z')) return pack::PrintPublicationInfo(request, std::cout);
  if (!request.original_path.empty() || !request.agent_path.empty())
    return Usage("--original and --agent go with an INFO or INFORM file", kInfoHelp);
  return pack::PrintPackageInfo(request.path, std::cout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (IsHelp(command)) {
    const std::string topic = argc > 2 ? argv[2] : "";
    if (topic == "build")
      std::cout << kBuildHelp << "\n" << kExitCodes;
    else if (topic == "publish")
      std::cout << kPublishHelp << "\n" << kExitCodes;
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
  if (command == "publish") return Publish(argc, argv);
  if (command == "info") return Info(argc, argv);
  return Usage(command.empty() ? "no command given" : "unknown command " + command, Help().c_str());
}
