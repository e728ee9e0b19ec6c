// Date texts of the placeholder expansion, from the local date and time that
// the caller read once, so that all parts of a text belong to one moment.
#include "env/date_placeholder.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>
#include <utility>

#include "util/string_ops.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The patterns by letter; "0" is the day count.
constexpr std::pair<char, std::string_view> kPatterns[] = {
    {'#', "dd/mmmm/yyyy"}, {'1', "dd-mm-yy"},   {'2', "mm-dd-yy"},   {'3', "yy-mm-dd"},
    {'4', "dd-mm-yyyy"},   {'5', "mm-dd-yyyy"}, {'6', "yyyy-mm-dd"}, {'7', "yyyy-mm-dd hh:nn:ss"},
};

// The pattern with its fields filled in; other characters stay.
std::string FillPattern(std::string_view pattern, const LocalDateTime& now) {
  const DateTimeParts& t = now.parts;
  // Longer fields first where they begin alike ("yyyy" before "yy").
  const std::pair<std::string_view, std::string> fields[] = {
      {"yyyy", IntToZeroPad(t.year, 4)},
      {"yy", IntToZeroPad((t.year % 100 + 100) % 100, 2)},
      {"mmmm", now.month_name},
      {"mm", IntToZeroPad(t.month, 2)},
      {"dd", IntToZeroPad(t.day, 2)},
      {"hh", IntToZeroPad(t.hour, 2)},
      {"nn", IntToZeroPad(t.minute, 2)},
      {"ss", IntToZeroPad(t.second, 2)},
      {"/", std::string(1, now.date_separator)},
      {":", std::string(1, now.time_separator)},
  };
  std::string text;
  while (!pattern.empty()) {
    const auto field = std::find_if(std::begin(fields), std::end(fields),
                                    [pattern](const auto& f) { return pattern.starts_with(f.first); });
    if (field == std::end(fields)) {
      text += pattern.front();
      pattern.remove_prefix(1);
    } else {
      text += field->second;
      pattern.remove_prefix(field->first.size());
    }
  }
  return text;
}

}  // namespace

int64_t DaysFrom2000(const DateTimeParts& when) {
  using namespace std::chrono;
  const sys_days day{year{when.year} / when.month / when.day};
  const int64_t days = (day - sys_days{year{2000} / January / 1}).count();
  const int64_t seconds = days * kSecondsPerDay + when.hour * 3600 + when.minute * 60 + when.second;
  return (seconds < 0 ? -seconds : seconds) / kSecondsPerDay;
}

std::optional<std::string> DatePlaceholderText(char letter, const LocalDateTime& now) {
  if (letter == '0') return std::to_string(DaysFrom2000(now.parts));
  for (const auto& [pattern_letter, pattern] : kPatterns) {
    if (pattern_letter == letter) return FillPattern(pattern, now);
  }
  return std::nullopt;
}
