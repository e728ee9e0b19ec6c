// Helpers for messages that name the valid choices: close matches of a
// mistyped word and lists of words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

// The choices that differ from `word` by few edits (ASCII case ignored),
// nearest first.
std::vector<std::string> CloseMatches(std::string_view word, const std::vector<std::string>& choices);

// "did you mean A or B? " for the close matches, "" when there are none.
std::string DidYouMean(const std::vector<std::string>& matches);

// The words joined with `separator`.
std::string JoinWords(const std::vector<std::string>& words, std::string_view separator = " ");

// "1,234,567": byte counts in messages and summaries.
std::string GroupedNumber(uint64_t value);

}  // namespace pack
