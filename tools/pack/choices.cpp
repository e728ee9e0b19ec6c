// Close matches by edit distance, for "did you mean" in messages.
#include "choices.h"

#include <algorithm>
#include <cstdint>

#include "util/string_ops.h"

namespace pack {
namespace {

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> CloseMatches(std::string_view word, const std::vector<std::string>& choices) {
  const std::string wanted = UpperCaseAscii(word);
  // A third of the word may be wrong, at least two letters.
  const size_t limit = std::max<size_t>(2, wanted.size() / 3);
  std::vector<std::pair<size_t, std::string>> found;
  for (const std::string& choice : choices) {
    const std::string upper = UpperCaseAscii(choice);
    // A word that begins a longer choice ("SERBIAN" of "SERBIAN(LATIN)") is
    // as close as one typing error.
    const size_t distance = wanted.size() >= 3 && upper.starts_with(wanted) ? 1 : EditDistance(wanted, upper);
    if (distance <= limit) found.emplace_back(distance, choice);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> matches;
  for (auto& [distance, choice] : found) matches.push_back(std::move(choice));
  return matches;
}

std::string DidYouMean(const std::vector<std::string>& matches) {
  return matches.empty() ? "" : "did you mean " + JoinWords(matches, " or ") + "? ";
}

std::string JoinWords(const std::vector<std::string>& words, std::string_view separator) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += separator;
    text += word;
  }
  return text;
}

std::string GroupedNumber(uint64_t value) {
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace pack
