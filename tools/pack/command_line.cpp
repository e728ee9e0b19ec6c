// Reading a command's arguments with its table of options.
#include "command_line.h"

#include "choices.h"
#include "util/string_ops.h"

namespace pack {
namespace {

// The common options with their long and short spellings. They are tested before the command's
// table, so a table entry with one of these names is never reached.
constexpr std::string_view kHelp[] = {"--help", "-h"};
constexpr std::string_view kQuiet[] = {"--quiet", "-q"};
constexpr std::string_view kVerbose[] = {"--verbose", "-v"};

bool IsOneOf(std::string_view arg, std::span<const std::string_view> names) {
  for (std::string_view name : names)
    if (arg == name) return true;
  return false;
}

// The first entry whose name or alias matches wins. An empty alias never matches, so an option
// without a short form is found only by its long name.
const OptionSpec* FindOption(std::string_view name, std::span<const OptionSpec> options) {
  for (const OptionSpec& option : options)
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  return nullptr;
}

PackError UnknownOption(const std::string& arg, std::span<const OptionSpec> options) {
  // Suggestions are drawn from the common long names and each option's long name; aliases are
  // never offered.
  std::vector<std::string> names = {"--help", "--quiet", "--verbose"};
  for (const OptionSpec& option : options) names.emplace_back(option.name);
  const std::string matches = DidYouMean(CloseMatches(arg, names));
  return UsageError("unknown option " + arg +
                    (matches.empty() ? "" : " (" + matches.substr(0, matches.size() - 1) + ")"));
}

}  // namespace

Result<CommandArguments> ReadCommandArguments(std::span<const std::string> arguments,
                                              std::span<const OptionSpec> options) {
  CommandArguments read;
  bool quiet = false;
  bool verbose = false;
  bool options_end = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // A lone "-", any argument not starting with '-', and everything after "--" are operands, kept
    // in their order.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      read.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
    } else if (IsOneOf(arg, kHelp)) {
      read.help = true;
    } else if (IsOneOf(arg, kQuiet)) {
      quiet = true;
    } else if (IsOneOf(arg, kVerbose)) {
      verbose = true;
    } else {
      // Only a long option may carry "=value". For "--seed=7", equals is 6 and name is "--seed".
      // For "-o=x", equals stays npos, so name is the whole "-o=x".
      const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
      const std::string name = arg.substr(0, equals);
      // Reached by forms such as "--quiet=1": the exact match above failed, but the part before
      // "=" is a common switch.
      if (IsOneOf(name, kHelp) || IsOneOf(name, kQuiet) || IsOneOf(name, kVerbose))
        return UsageError(name + " takes no value");
      const OptionSpec* option = FindOption(name, options);
      // A short option's value may follow it directly: -Dpublish.version=3.
      const OptionSpec* joined =
          option || arg.starts_with("--") ? nullptr : FindOption(arg.substr(0, 2), options);
      // Taken only when no option matched the whole argument and it is short. For
      // "-Dpublish.version=3", FindOption("-D") gives a value option, and "publish.version=3"
      // becomes its value. A switch joined with extra text falls through to the unknown-option
      // error.
      if (joined && !joined->value_text.empty()) {
        if (Status taken = joined->take(arg.substr(2)); !taken) return taken.error();
        continue;
      }
      if (!option) return UnknownOption(name, options);
      std::string value;
      if (option->value_text.empty()) {
        if (equals != std::string::npos) return UsageError(name + " takes no value");
      } else if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return UsageError(std::string(option->name) + " needs " + std::string(option->value_text));
      }
      // A switch's take receives an empty string.
      if (Status taken = option->take(value); !taken) return taken.error();
    }
  }
  // Checked after the loop, so the order and repetition of the two switches do not matter.
  if (quiet && verbose) return UsageError("--quiet and --verbose exclude each other");
  read.verbosity = quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
  return read;
}

// The name is copied into the closure because the view may not outlive it. Both bounds are
// inclusive. With low 1 and high 10, "0" gives "... from 1 to 10, not 0", and an empty value gives
// "not nothing".
std::function<Status(const std::string&)> NumberOption(std::string_view name, int64_t low, int64_t high,
                                                       std::function<void(int64_t)> store) {
  return [name = std::string(name), low, high, store = std::move(store)](const std::string& value) -> Status {
    const auto number = ParseInt64(value);
    if (!number || *number < low || *number > high)
      return UsageError(name + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
                        ", not " + (value.empty() ? "nothing" : value));
    store(*number);
    return Ok();
  };
}

std::function<Status(const std::string&)> TextOption(std::string& target) {
  // The target is captured by reference and must outlive every call of the returned function.
  return [&target](const std::string& value) -> Status {
    target = value;
    return Ok();
  };
}

}  // namespace pack
