// Agent log naming and line layout.
#include "util/agent_log_format.h"

#include "util/string_ops.h"

namespace {

// Keeps the last two decimal digits and brings negatives into 0..99: 2026 gives "26", -3 gives
// "97".
std::string TwoDigits(int value) {
  value %= 100;
  if (value < 0) value += 100;
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string AgentLogFileNameFor(std::string_view exe_path) {
  // The last backslash, slash or colon ends the folder, so a dot in the folder is never taken as
  // the extension.
  const std::size_t slash = exe_path.find_last_of("\\/:");
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view folder = exe_path.substr(0, name_start);
  std::string name(exe_path.substr(name_start));
  // Case-sensitive on purpose: only the copy the agent itself makes is meant.
  if (name.rfind("X_", 0) != 0) name.insert(0, "X_");
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  std::string path(folder);
  // Adds a backslash only when the folder lacks a separator; an empty folder stays empty and
  // yields a bare file name.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return Concat({path, name, ".log"});
}

std::string AgentLogLine(const AgentLogTime& time, std::string_view date_separator,
                         std::string_view time_separator, uint32_t thread_id, std::string_view prefix,
                         std::string_view message) {
  // Day, month and two-digit year, then the time, then the thread id right-aligned in five columns
  // (longer ids are written in full); the prefix joins id and message with no blank added.
  std::string line = TwoDigits(time.day);
  line.append(date_separator);
  line += TwoDigits(time.month);
  line.append(date_separator);
  line += TwoDigits(time.year);
  line += ' ';
  line += TwoDigits(time.hour);
  line.append(time_separator);
  line += TwoDigits(time.minute);
  line.append(time_separator);
  line += TwoDigits(time.second);
  line += ' ';
  line += PadLeft(std::to_string(thread_id), 5, ' ');
  line.append(prefix);
  line.append(message);
  line += "\r\n";
  return line;
}
