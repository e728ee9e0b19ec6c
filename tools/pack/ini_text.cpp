// The INI reading rules of the agent's settings files, for the builder.
#include "ini_text.h"

#include "util/string_ops.h"

namespace pack {
namespace {

constexpr size_t kMaxValue = 10240;

// Calls `line` with each line of the text, without its end; stops when it
// returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view one = text.substr(start, stop - start);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (!line(one)) return;
    start = stop + 1;
  }
}

// The name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimView(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimView(line.substr(1, close - 1));
}

}  // namespace

std::string IniText::Read(std::string_view section, std::string_view key, std::string_view fallback) const {
  bool inside = false;
  std::string value;
  bool found = false;
  ForEachLine(text_, [&](std::string_view line) {
    if (const auto name = SectionName(line)) {
      // The first section of the name counts.
      if (inside) return false;
      inside = SameTextNoCase(*name, section);
      return true;
    }
    const size_t equals = line.find('=');
    if (!inside || equals == std::string_view::npos || !SameTextNoCase(TrimView(line.substr(0, equals)), key))
      return true;
    std::string_view v = TrimView(line.substr(equals + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    value = std::string(v.substr(0, kMaxValue));
    found = true;
    return false;
  });
  return found && !value.empty() ? value : std::string(fallback);
}

int64_t IniText::ReadInt64(std::string_view section, std::string_view key, int64_t fallback) const {
  return ParseInt64(Read(section, key, std::to_string(fallback))).value_or(fallback);
}

bool IniText::HasSection(std::string_view section) const {
  bool found = false;
  ForEachLine(text_, [&](std::string_view line) {
    const auto name = SectionName(line);
    found = name && SameTextNoCase(*name, section);
    return !found;
  });
  return found;
}

}  // namespace pack
