// Reading an INI text the way the agent's INI functions read its files, so
// that the builder can show what an agent will take from an INFO or
// ".original" file: section and key names match ignoring ASCII case and
// surrounding blanks, the first occurrence counts, a value is trimmed and
// loses one pair of enclosing quotes, and an empty or missing value gives
// the caller's default. Values are cut at 10240 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pack {

class IniText {
 public:
  explicit IniText(std::string text) : text_(std::move(text)) {}

  std::string Read(std::string_view section, std::string_view key, std::string_view fallback) const;
  // A number as the agent reads one: the default for a missing value or one
  // that is no decimal integer.
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t fallback) const;
  bool HasSection(std::string_view section) const;

 private:
  std::string text_;
};

}  // namespace pack
