// The one reader of every command's arguments: the command's own options
// from a table, the options every command takes (help, --quiet, --verbose),
// and the operands. A usage error names the option and suggests the nearest
// one.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pack_error.h"

namespace pack {

// How much a command tells on standard output.
enum class Verbosity { kQuiet, kNormal, kVerbose };

struct OptionSpec {
  std::string_view name;   // "--output"
  std::string_view alias;  // "-o", or empty
  // What the value is, for "--output needs a path"; empty for a switch.
  std::string_view value_text;
  // Takes the value (empty for a switch); a usage error refuses it.
  std::function<Status(const std::string& value)> take;
};

struct CommandArguments {
  bool help = false;  // --help or -h: show the command's help, nothing else
  Verbosity verbosity = Verbosity::kNormal;
  std::vector<std::string> operands;  // the arguments that are no options, in order
};

// Reads the arguments after the command's name. An option's value follows
// it ("--output X") or is joined with "=" ("--output=X"); "--" ends the
// options.
Result<CommandArguments> ReadCommandArguments(std::span<const std::string> arguments,
                                              std::span<const OptionSpec> options);

// An option whose value is a whole number from `low` to `high`, stored by
// `store`: "--seed needs a number from 1 to 4294967295, not x".
std::function<Status(const std::string&)> NumberOption(std::string_view name, int64_t low, int64_t high,
                                                       std::function<void(int64_t)> store);
// An option whose value is kept as written.
std::function<Status(const std::string&)> TextOption(std::string& target);

}  // namespace pack
