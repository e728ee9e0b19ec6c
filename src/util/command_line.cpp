// Command-line readers. The rules are deliberately textual (substring
// searches, not a tokenizer): the engine and relaunched copies are handed
// lines built the same way, and they must read them identically.
#include "util/command_line.h"

#include "util/delimited_list.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace {

// What remains after the program name is dropped when it is only a stray
// closing quote or similar.
std::string AfterProgramName(std::string_view line, int at, size_t skip) {
  // `at` is a 1-based position, so `at - 1 + skip` indexes just past the matched name. Everything
  // before it, such as an unquoted path with blanks, goes too.
  std::string rest(line.substr(static_cast<size_t>(at) - 1 + skip));
  // A single non-blank character after the name is no tail: "Setup.exe x" gives "".
  if (Trim(rest).size() == 1) rest.clear();
  return rest;
}

}  // namespace

std::string CommandLineTail(std::string_view command_line, std::string_view exe_path) {
  const std::string name = FileNamePart(exe_path);
  std::string rest(command_line);
  // The name followed by a quote is tried first, then the bare name, then the full path cut out in
  // place; so "Setup.exe \"D:\\Setup.exe\" /Q" gives "/Q".
  if (!name.empty()) {
    const std::string quoted = Concat({name, "\""});
    if (const int at = PosNoCase(quoted, command_line); at > 0) {
      return Trim(AfterProgramName(command_line, at, quoted.size()));
    }
    if (const int at = PosNoCase(name, command_line); at > 0) {
      return Trim(AfterProgramName(command_line, at, name.size()));
    }
  }
  if (!exe_path.empty()) {
    if (const int at = PosNoCase(exe_path, command_line); at > 0) {
      rest.erase(static_cast<size_t>(at) - 1, exe_path.size());
    }
  }
  return Trim(rest);
}

std::string SwitchList(std::string_view tail, char switch_char) {
  std::string list = Concat({" ", tail});
  list = ReplaceStr(list, "\"", "");
  // Every blank followed by the switch character becomes the separator. The leading blank added
  // above lets the first switch split too, and with the quotes gone, quoted values keep their
  // blanks.
  list = ReplaceStr(list, std::string{' ', switch_char}, std::string(1, kSwitchSeparator));
  return kSwitchSeparator + list + kSwitchSeparator;
}

std::string SwitchValue(std::string_view tail, std::string_view name, std::string_view fallback) {
  std::string key = Trim(name);
  if (key.empty()) return std::string(fallback);
  const char switch_char = key.front() == '-' || key.front() == '/' ? key.front() : '/';
  key = ReplaceStr(key, std::string(1, switch_char), "");
  return Trim(SUB::Value(SwitchList(tail, switch_char), key, fallback));
}

int64_t SwitchInt64(std::string_view tail, std::string_view name, int64_t fallback) {
  return ParseInt64(SwitchValue(tail, name, std::to_string(fallback))).value_or(fallback);
}

bool HasSwitch(std::string_view tail, std::string_view switch_text) {
  // Both sides get a trailing blank, so "/S" at the end matches, while "/hidex " holds no "/hide
  // ".
  return PosNoCase(Concat({Trim(switch_text), " "}), Concat({tail, " "})) > 0;
}

std::string RemoveSwitch(std::string_view line, std::string_view switch_name) {
  std::string result(line);
  if (switch_name.empty()) return result;
  const size_t start = result.find(switch_name);
  if (start == std::string::npos) return result;
  // The match is case-sensitive and only its first occurrence counts; the cut runs to the next '/'
  // after the name, wherever that stands, or to the end.
  const size_t end = result.find('/', start + switch_name.size());
  result.erase(start, end == std::string::npos ? std::string::npos : end - start);
  return result;
}
