// dunvex-pack: makes setup files from the stub, a project description and a
// folder of files, and describes existing ones. Every command reads its
// arguments with the one reader, returns one of the exit codes, and reports
// a failure in one place; the failure guard catches what nobody foresaw.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "build_summary.h"
#include "choices.h"
#include "command_line.h"
#include "failure_guard.h"
#include "file_io.h"
#include "help_text.h"
#include "keygen.h"
#include "output_file.h"
#include "pack_error.h"
#include "package_info.h"
#include "package_writer.h"
#include "progress_report.h"
#include "project.h"
#include "project_file.h"
#include "publication.h"
#include "publication_info.h"
#include "release_crypto.h"
#include "release_options.h"
#include "util/string_ops.h"

namespace {

namespace fs = std::filesystem;
using pack::ExitCode;
using pack::OptionSpec;
using pack::PackError;
using pack::Result;
using pack::Status;
using Arguments = std::span<const std::string>;

const char kCommands[] = "build publish info keygen help";

// The one place a failure is told: a usage failure with the help it broke.
ExitCode Report(const PackError& error, const std::string& help) {
  std::cerr << "dunvex-pack: " << error.message << "\n";
  if (error.code == ExitCode::kUsage) std::cerr << "\n" << help << "\nMore: dunvex-pack help\n";
  return error.code;
}

// Prints the given help followed by the shared list of exit codes, so every command's help ends
// with the same table; asking for help is a success.
ExitCode ShowHelp(const char* help) {
  std::cout << help << "\n" << pack::kExitCodes;
  return ExitCode::kDone;
}

// Each warning goes to standard error on its own line, with `where` put just before it; every
// caller here passes an empty `where`.
void PrintWarnings(const std::string& where, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings)
    std::cerr << "dunvex-pack: warning: " << where << warning << "\n";
}

// Reads and parses a project with the command line's settings; its messages
// name the file.
Result<pack::Project> LoadProject(const std::string& project_path,
                                  const std::vector<pack::ProjectSetting>& settings) {
  // Warnings are collected during the load and printed whether or not the load succeeds, and the
  // Result is handed back unchanged.
  std::vector<std::string> warnings;
  auto project = pack::LoadProjectFile(project_path, warnings, settings);
  PrintWarnings("", warnings);
  return project;
}

// -D section.key=value and --set section.key=value, for the commands that
// read a project.
OptionSpec SettingOption(std::vector<pack::ProjectSetting>& settings) {
  // The callback captures `settings` by reference, so the returned spec must not outlive that
  // vector. Each use appends one parsed setting, so repeated and duplicate settings are kept in
  // command-line order. A malformed value stops the argument reading with the parser's own error.
  return {"--set", "-D", "section.key=value", [&settings](const std::string& value) -> Status {
            auto setting = pack::ParseProjectSetting(value);
            if (!setting) return setting.error();
            settings.push_back(std::move(*setting));
            return pack::Ok();
          }};
}

// A failure of a command on a project: a message about a line names the
// project file.
PackError OnProject(PackError error, const std::string& project_path) {
  if (error.message.starts_with("line ")) error.message = project_path + ": " + error.message;
  return error;
}

// The one operand a command takes; `what` names it in the message.
Result<std::string> OneOperand(const pack::CommandArguments& read, const std::string& too_many) {
  // With two or more operands, only the first two are named after the given prefix. With none, the
  // result is an empty string, which each caller reports as a missing argument.
  if (read.operands.size() > 1)
    return pack::UsageError(too_many + read.operands[0] + " and " + read.operands[1]);
  return read.operands.empty() ? std::string() : read.operands[0];
}

ExitCode Build(Arguments arguments, pack::FailureGuard& guard) {
  // Build: reads its options, checks the required arguments, loads the project, applies the
  // overrides, refuses an output that is also an input, and then builds with optional progress.
  pack::BuildRequest request;
  std::string files_override;
  std::string full_setup;
  std::vector<pack::ProjectSetting> settings;
  const OptionSpec options[] = {
      SettingOption(settings),
      {"--stub", "", "a path", pack::TextOption(request.stub_path)},
      {"--output", "-o", "a path", pack::TextOption(request.output_path)},
      {"--files", "", "a folder", pack::TextOption(files_override)},
      {"--full-setup", "", "the full setup file", pack::TextOption(full_setup)},
      {"--seed", "", "a number from 1 to 4294967295",
       pack::NumberOption("--seed", 1, 0xFFFFFFFF,
                          [&](int64_t seed) { request.seed = static_cast<uint32_t>(seed); })},
  };
  auto read = pack::ReadCommandArguments(arguments, options);
  if (!read) return Report(read.error(), pack::kBuildHelp);
  if (read->help) return ShowHelp(pack::kBuildHelp);
  auto project_path = OneOperand(*read, "more than one project given: ");
  if (!project_path) return Report(project_path.error(), pack::kBuildHelp);
  // The project operand, --stub and --output are all required; one combined usage error names all
  // three.
  if (project_path->empty() || request.stub_path.empty() || request.output_path.empty())
    return Report(pack::UsageError("build needs PROJECT, --stub and --output"), pack::kBuildHelp);
  // The output is handed to the guard before any project reading or building starts.
  guard.AddOutput(request.output_path);

  auto project = LoadProject(*project_path, settings);
  if (!project) return Report(project.error(), pack::kBuildHelp);
  // --files, when given, replaces the files folder named in the project; --full-setup likewise
  // replaces the project's full setup path.
  request.files_folder = files_override.empty() ? project->files_folder : files_override;
  if (!full_setup.empty()) project->web_full_setup = full_setup;
  // Empty paths in this list, such as a project with no icon, are skipped by CheckOutputIsNoInput.
  std::vector<fs::path> inputs = {fs::u8path(request.stub_path), fs::u8path(*project_path),
                                  fs::u8path(project->branding.icon), fs::u8path(project->web_full_setup)};
  for (const std::string& key : project->release_keys) inputs.push_back(fs::u8path(key));
  const std::vector<fs::path> folders = {fs::u8path(request.files_folder)};
  // Writing into the files folder is refused only when the project is not a web setup; for a web
  // setup the folder list passed is empty.
  if (Status separate = pack::CheckOutputIsNoInput(fs::u8path(request.output_path), inputs,
                                                   project->web_setup ? std::vector<fs::path>() : folders);
      !separate)
    return Report(separate.error(), pack::kBuildHelp);
  // Release options are added only after the output check, and their line errors get the project
  // path.
  if (Status release = pack::AddReleaseOptions(*project); !release)
    return Report(OnProject(release.error(), *project_path), pack::kBuildHelp);
  request.project = *project;
  // When SOURCE_DATE_EPOCH is set, its text is parsed into the request's latest date.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) request.latest_date = ParseInt64(epoch);

  pack::ProgressReport report;
  // Progress is reported unless the run is quiet. The callback refers to the local `report`, and
  // it is cleared as soon as the build returns.
  if (read->verbosity != pack::Verbosity::kQuiet)
    request.progress = [&report](const pack::BuildProgress& progress) { report(progress); };
  const auto built = pack::BuildPackage(request);
  request.progress = nullptr;
  if (!built) return Report(OnProject(built.error(), *project_path), pack::kBuildHelp);
  PrintWarnings("", built->warnings);
  if (read->verbosity != pack::Verbosity::kQuiet) std::cout << pack::BuildSummary(*built, request.project);
  // Only verbose runs list each built file with its size.
  if (read->verbosity == pack::Verbosity::kVerbose)
    for (const auto& [name, size] : built->files)
      std::cout << "  " << name << "  " << pack::GroupedNumber(size) << " bytes\n";
  return ExitCode::kDone;
}

ExitCode Publish(Arguments arguments, pack::FailureGuard& guard) {
  // Publish: either publishes a release (from --setup, or from --inform in inform mode) or, with
  // --halt, stops the release already in --output.
  pack::PublishRequest request;
  std::vector<pack::ProjectSetting> settings;
  const OptionSpec options[] = {
      SettingOption(settings),
      {"--setup", "", "a path", pack::TextOption(request.setup_path)},
      {"--output", "-o", "a folder", pack::TextOption(request.output_folder)},
      {"--inform", "", "the notice file", pack::TextOption(request.notice_path)},
      {"--download-url", "", "an address", pack::TextOption(request.inform_url)},
      {"--key", "", "the private key file", pack::TextOption(request.key_path)},
      {"--stamp", "", "a number from 1 to 2147483647",
       pack::NumberOption("--stamp", 1, 0x7FFFFFFF,
                          [&](int64_t stamp) { request.stamp = static_cast<int32_t>(stamp); })},
      {"--channel", "", "a channel's name", pack::TextOption(request.channel)},
      {"--halt", "", "",
       [&request](const std::string&) {
         // --halt takes no value; the callback only sets the flag.
         request.halt = true;
         return pack::Ok();
       }},
  };
  auto read = pack::ReadCommandArguments(arguments, options);
  if (!read) return Report(read.error(), pack::kPublishHelp);
  if (read->help) return ShowHelp(pack::kPublishHelp);
  auto project_path = OneOperand(*read, "more than one project given: ");
  if (!project_path) return Report(project_path.error(), pack::kPublishHelp);
  if (project_path->empty() || request.output_folder.empty())
    return Report(pack::UsageError("publish needs PROJECT and --output"), pack::kPublishHelp);
  // --halt excludes both --setup and --inform, while without --halt at least one of them is
  // required. The two checks together leave exactly one of the two modes.
  if (request.halt && (!request.setup_path.empty() || !request.notice_path.empty()))
    return Report(pack::UsageError("--halt stops the release in --output: it takes no --setup or --inform"),
                  pack::kPublishHelp);
  if (!request.halt && request.setup_path.empty() && request.notice_path.empty())
    return Report(pack::UsageError("publish needs --setup, or --inform for inform mode"), pack::kPublishHelp);
  // Registered with the guard only after every usage check has passed.
  guard.AddOutput(request.output_folder);

  auto project = LoadProject(*project_path, settings);
  if (!project) return Report(project.error(), pack::kPublishHelp);
  request.project = *project;
  request.project_path = *project_path;
  const auto published = pack::Publish(request);
  if (!published) return Report(OnProject(published.error(), *project_path), pack::kPublishHelp);
  PrintWarnings("", published->warnings);
  // In a quiet run, success prints nothing at all.
  if (read->verbosity == pack::Verbosity::kQuiet) return ExitCode::kDone;
  if (request.halt) {
    // The halt report names the first written path, the date of the halt, and how far the rollout
    // had reached.
    std::cout << "halted version " << published->version << " (Stamp " << published->stamp << ") in "
              << pack::ShownPath(published->written.front()) << " on " << pack::UtcDateText(published->halted)
              << ":\n  no installation that has not taken it takes it now (its rollout had reached "
              << published->reached << " of the installations)\n";
    if (!published->key_fingerprint.empty())
      std::cout << "signed with the key " << published->key_fingerprint << "\n";
    std::cout << "upload the INFO file; publish a mended version to go on\n";
    return ExitCode::kDone;
  }
  std::cout << "published version " << project->publish.version << " (Stamp " << published->stamp << ", "
            << (published->inform_mode ? "inform" : "update") << " mode) into " << request.output_folder
            << ":\n";
  // `written` and `written_sizes` are read by the same index, one size for each written file.
  for (size_t i = 0; i < published->written.size(); ++i)
    std::cout << "  " << pack::ShownPath(published->written[i].filename()) << "  "
              << pack::GroupedNumber(published->written_sizes[i]) << " bytes\n";
  if (!published->key_fingerprint.empty())
    std::cout << "signed with the key " << published->key_fingerprint << "\n";
  // A zero expiry or a zero rollout start means that line is left out.
  if (published->expires > 0) std::cout << "expires " << pack::UtcDateText(published->expires) << "\n";
  if (published->rollout_start > 0) {
    const pack::PublishSection& section = project->publish;
    std::cout << "rollout: " << section.rollout_percent << "% of the installations";
    if (section.rollout_days > 0) std::cout << ", spread over " << section.rollout_days << " days";
    std::cout << " from " << pack::UtcDateText(published->rollout_start) << "\n";
  }
  std::cout << "upload them in this order (the INFO file last)\n";
  // Verbose runs also show the text of the INFO file.
  if (read->verbosity == pack::Verbosity::kVerbose) std::cout << "\n" << pack::InfoFileText(published->info);
  return ExitCode::kDone;
}

ExitCode KeyInfo(const std::string& path, std::ostream& out) {
  // Load errors are reported with the info help. The fingerprint is taken of the public half,
  // whether the file holds a private or a public key.
  const auto file = pack::LoadKeyFile(path);
  if (!file) return Report(file.error(), pack::kInfoHelp);
  out << path << ": ECDSA P-256 " << (file->has_private ? "private key (with its public half)" : "public key")
      << "\nfingerprint: " << release::Fingerprint(file->key.public_key, pack::Sha256) << "\n";
  return ExitCode::kDone;
}

ExitCode Keygen(Arguments arguments, pack::FailureGuard& guard) {
  // Keygen takes no options beyond the common ones, so the option list is empty.
  auto read = pack::ReadCommandArguments(arguments, {});
  if (!read) return Report(read.error(), pack::kKeygenHelp);
  if (read->help) return ShowHelp(pack::kKeygenHelp);
  auto name = OneOperand(*read, "keygen makes one key, not ");
  if (!name) return Report(name.error(), pack::kKeygenHelp);
  if (name->empty()) return Report(pack::UsageError("keygen needs the NAME of the key"), pack::kKeygenHelp);
  // Both files, NAME.key and NAME.pub, are registered with the guard before the key pair is
  // written.
  guard.AddOutput(*name + ".key");
  guard.AddOutput(*name + ".pub");
  const auto fingerprint = pack::WriteKeyPair(*name);
  if (!fingerprint) return Report(fingerprint.error(), pack::kKeygenHelp);
  if (read->verbosity == pack::Verbosity::kQuiet) return ExitCode::kDone;
  std::cout << "wrote " << *name << ".key (the private key: keep it secret, keep a copy offline) and "
            << *name << ".pub (for [agent] release_keys)\nfingerprint: " << *fingerprint << "\n";
  return ExitCode::kDone;
}

// The guard is unused here: info writes no files.
ExitCode Info(Arguments arguments, pack::FailureGuard&) {
  pack::PublicationInfoRequest request;
  const OptionSpec options[] = {
      {"--original", "", "a file", pack::TextOption(request.original_path)},
      {"--agent", "", "a file", pack::TextOption(request.agent_path)},
  };
  // Info picks its reader from the file's first bytes.
  auto read = pack::ReadCommandArguments(arguments, options);
  if (!read) return Report(read.error(), pack::kInfoHelp);
  if (read->help) return ShowHelp(pack::kInfoHelp);
  auto path = OneOperand(*read, "info takes one file, not ");
  if (!path) return Report(path.error(), pack::kInfoHelp);
  if (path->empty())
    return Report(pack::UsageError("info needs a SETUP, INFO or INFORM file"), pack::kInfoHelp);
  request.path = *path;
  // Quiet: the exit code alone tells.
  std::ostringstream discarded;
  std::ostream& out = read->verbosity == pack::Verbosity::kQuiet ? discarded : std::cout;
  // A setup file starts with the executable's "MZ", a key file with PEM's
  // armour.
  std::ifstream in(request.path, std::ios::binary);
  // Zero-initialised so that the comparisons below never read unset bytes.
  char head[5] = {};
  in.read(head, sizeof head);
  // When the file is shorter than five bytes or cannot be opened, `in` is false. Both tests then
  // fail, and the file goes on to PrintPackageInfo.
  if (in && std::string_view(head, sizeof head) == "-----") return KeyInfo(request.path, out);
  // A readable file that starts neither with "-----" nor with "MZ" is treated as an INFO or INFORM
  // file, and both --original and --agent go with it.
  if (in && (head[0] != 'M' || head[1] != 'Z')) return pack::PrintPublicationInfo(request, out);
  // Only a setup file reaches this point, and it takes neither of those two options.
  if (!request.original_path.empty() || !request.agent_path.empty())
    return Report(pack::UsageError("--original and --agent go with an INFO or INFORM file"), pack::kInfoHelp);
  return pack::PrintPackageInfo(request.path, out);
}

ExitCode Help(Arguments arguments) {
  // Plain `help` prints the general help and succeeds.
  if (arguments.empty()) {
    std::cout << pack::GeneralHelp();
    return ExitCode::kDone;
  }
  // A known topic shows its help only when it is the sole argument. `help build publish` instead
  // fails with "help takes one topic, not build and publish".
  if (const char* help = pack::CommandHelp(arguments[0]); help && arguments.size() == 1)
    return ShowHelp(help);
  const std::string topics = "build publish info";
  // Close matches are offered only among the three topics listed in `topics`.
  const std::string matches =
      pack::DidYouMean(pack::CloseMatches(arguments[0], {"build", "publish", "info"}));
  return Report(pack::UsageError((arguments.size() > 1
                                      ? "help takes one topic, not " + arguments[0] + " and " + arguments[1]
                                      : "no help on " + arguments[0]) +
                                 " (" + matches + "topics: " + topics + ")"),
                pack::GeneralHelp());
}

ExitCode RunCommand(const std::vector<std::string>& arguments, pack::FailureGuard& guard) {
  // With no arguments at all, the command is empty and the rest is an empty span; subspan(0)
  // avoids stepping past the end.
  const std::string command = arguments.empty() ? "" : arguments[0];
  const Arguments rest = Arguments(arguments).subspan(arguments.empty() ? 0 : 1);
  // The help and version spellings are tried before the four commands.
  if (command == "help" || command == "--help" || command == "-h") return Help(rest);
  if (command == "--version" || command == "-V" || command == "version") {
    std::cout << "dunvex-pack " << DUNVEX_VERSION << "\n";
    return ExitCode::kDone;
  }
  if (command == "build") return Build(rest, guard);
  if (command == "publish") return Publish(rest, guard);
  if (command == "info") return Info(rest, guard);
  if (command == "keygen") return Keygen(rest, guard);
  // An empty command gets its own message, separate from the unknown-command path that follows.
  if (command.empty()) return Report(pack::UsageError("no command given"), pack::GeneralHelp());
  // An unknown command gets close matches among the five names, then the full list from kCommands.
  const std::string matches =
      pack::DidYouMean(pack::CloseMatches(command, {"build", "publish", "info", "keygen", "help"}));
  return Report(
      pack::UsageError("unknown command " + command + " (" + matches + "commands: " + kCommands + ")"),
      pack::GeneralHelp());
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program's own path, is left out of the arguments.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  pack::FailureGuard guard;
  // RunCommand runs inside the guard with standard error as its output, and the resulting ExitCode
  // becomes main's int.
  return pack::ToInt(guard.Run([&] { return RunCommand(arguments, guard); }, std::cerr));
}
