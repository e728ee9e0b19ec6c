// Language section choice and text lookup.
#include "package/language_selection.h"

#include "util/delimited_list.h"
#include "util/string_ops.h"

namespace package {
namespace {

// Item 0 of a section, its language name.
std::string_view SectionName(std::string_view section) {
  const auto first = SUB::Items(section).begin();
  return first == std::default_sentinel ? std::string_view() : *first;
}

// One pass over the block: it may hold any number of sections.
std::optional<std::string> FindSection(std::string_view block, std::string_view wanted) {
  // A block that does not end with its separator holds no sections.
  const int count = SUB::Count(block);
  if (count == 0) return std::nullopt;
  for (const std::string_view section : SUB::Items(block)) {
    if (SameTextTrimmed(SectionName(section), wanted)) return std::string(section);
  }
  if (count == 1) return SUB::Item(block, 0);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SelectLanguageSection(std::string_view block, std::string_view wanted) {
  if (auto section = FindSection(block, wanted)) return section;
  return FindSection(block, "English");
}

const std::string& LanguageSelection::Section(std::string_view block, std::string_view user_language) {
  if (cache_.empty()) cache_ = SelectLanguageSection(block, user_language).value_or("*");
  // A selected but empty section also reads as "nothing selected".
  if (cache_.empty()) cache_ = "*";
  return cache_;
}

std::string LanguageSelection::LangString(std::string_view block, std::string_view user_language,
                                          std::string_view key, std::string_view fallback) {
  const std::string& section = Section(block, user_language);
  if (section.size() <= 1) return std::string(fallback);
  return SUB::Value(section, key, fallback);
}

}  // namespace package
