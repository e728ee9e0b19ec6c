// Readers and builders for delimited lists ("|a|b|"). Readers are lenient:
// empty, missing and malformed items all read as "", so table lookups by index
// never fail; only Count insists on a list that ends with its separator.
#include "util/delimited_list.h"

#include <algorithm>
#include <vector>

#include "util/narrow.h"
#include "util/string_ops.h"

namespace {

// A lone character 0 is what an unset list field holds; it means "no items".
bool IsNullList(std::string_view list) { return list.size() == 1 && list.front() == '\0'; }

constexpr std::string_view kSeparatorCandidates = "|*^!~@#$&\xff";

// Reads one item as the name=value lookup sees it: a blank directly after the
// separator and a blank directly before "=" are skipped.
class LookupReader {
 public:
  explicit LookupReader(std::string_view item) : item_(item) {}

  bool Next(char& c) {
    while (at_ < item_.size()) {
      const size_t i = at_++;
      const bool skipped = item_[i] == ' ' && (i == 0 || (i + 1 < item_.size() && item_[i + 1] == '='));
      if (!skipped) {
        c = item_[i];
        return true;
      }
    }
    return false;
  }

  // Takes `key` (ASCII case ignored) from the front of the item.
  bool Take(std::string_view key) {
    char c = 0;
    for (const char k : key) {
      if (!Next(c) || UpperAscii(c) != UpperAscii(k)) return false;
    }
    return true;
  }

  std::string Rest() {
    std::string rest;
    for (char c = 0; Next(c);) rest += c;
    return rest;
  }

 private:
  std::string_view item_;
  size_t at_ = 0;
};

// The lookup on a folded copy of the whole list: one blank after each
// separator and one before each "=" dropped, then the first "<sep>name="
// ignoring case. Needed where a match need not begin at a separator or may
// reach across items: a blank, "=" or a letter (either case matches) as
// separator, or a name holding the separator.
std::string ValueInFoldedList(std::string_view list, std::string_view name, std::string_view fallback) {
  const std::string separator(1, list.front());
  std::string key = separator + std::string(name);
  if (key.back() != '=') key += '=';
  // One blank after a separator and one before "=" are dropped, so "| b = 2|"
  // finds "b" but still yields " 2": blanks after "=" belong to the value.
  std::string folded = ReplaceStr(list, Concat({separator, " "}), separator);
  folded = ReplaceStr(folded, " =", "=");
  const int at = PosNoCase(key, folded);
  if (at == 0) return std::string(fallback);
  const std::string_view rest = std::string_view(folded).substr(static_cast<size_t>(at) - 1 + key.size());
  return std::string(rest.substr(0, rest.find(separator.front())));
}

}  // namespace

DelimitedItems::Iterator::Iterator(std::string_view list, size_t start)
    : list_(list), start_(start), end_(list.find(list.front(), start)) {}

DelimitedItems::Iterator& DelimitedItems::Iterator::operator++() {
  start_ = end_ + 1;
  end_ = list_.find(list_.front(), start_);
  return *this;
}

DelimitedItems::Iterator DelimitedItems::Iterator::operator++(int) {
  Iterator before = *this;
  ++*this;
  return before;
}

DelimitedItems::Iterator DelimitedItems::begin() const {
  if (list_.empty() || IsNullList(list_)) return Iterator();
  return Iterator(list_, 1);
}

int SUB::Count(std::string_view list) {
  if (list.empty() || list.front() != list.back()) return 0;
  return Narrow<int>(std::count(list.begin() + 1, list.end(), list.front()));
}

std::string SUB::Item(std::string_view list, int index) {
  if (index < 0) return std::string();
  for (const std::string_view item : Items(list)) {
    if (index-- == 0) return std::string(item);
  }
  return std::string();
}

int64_t SUB::ItemInt(std::string_view list, int index, int64_t fallback) {
  return ParseInt64(Item(list, index)).value_or(fallback);
}

std::string SUB::Value(std::string_view list, std::string_view name, std::string_view fallback) {
  if (list.size() <= 2 || list.front() != list.back()) return std::string(fallback);
  const char separator = list.front();
  if (separator == ' ' || separator == '=' || IsAsciiLetter(separator) ||
      name.find(separator) != std::string_view::npos) {
    return ValueInFoldedList(list, name, fallback);
  }
  // Otherwise every match of "<sep>name=" in the folded list starts at a
  // separator and ends inside the item after it, so each item is looked at
  // alone, in order, and the first one that begins with the key wins.
  std::string key(name);
  if (key.empty() || key.back() != '=') key += '=';
  for (const std::string_view item : Items(list)) {
    LookupReader reader(item);
    if (reader.Take(key)) return reader.Rest();
  }
  return std::string(fallback);
}

std::string SUB::SetItem(std::string_view list, int index, std::string_view text) {
  if (list.empty()) list = "|";
  const char separator = list.front();
  // The existing items; a list Count rejects contributes none.
  std::vector<std::string_view> items;
  if (Count(list) > 0) {
    for (const std::string_view item : Items(list)) items.push_back(item);
  }
  const size_t count = index >= 0 ? std::max(items.size(), static_cast<size_t>(index) + 1) : items.size();
  // Rebuild on character 0 first; the old separator may be inside the new text.
  std::string built(1, '\0');
  for (size_t i = 0; i < count; ++i) {
    if (index >= 0 && i == static_cast<size_t>(index)) {
      built += text;
    } else if (i < items.size()) {
      built += items[i];
    }
    built += '\0';
  }
  if (built.find(separator) == std::string::npos) return ReplaceChar(built, '\0', separator);
  return FreeSeparator(built);
}

std::string SUB::FreeSeparator(std::string_view list) {
  std::string result(list);
  if (list.empty()) return result;
  for (char candidate : kSeparatorCandidates) {
    if (list.find(candidate) == std::string_view::npos) {
      return ReplaceChar(result, list.front(), candidate);
    }
  }
  return result;
}
