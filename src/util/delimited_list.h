// Delimited lists: a text whose first character is its separator ("|a|b|").
// Every table of texts in the stub is held this way: button captions, the
// package's header lists, the language table, the command line's switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

// The items of a list read in one pass, numbered as SUB::Item numbers them:
// the i-th view equals SUB::Item(list, i), and there are no views beyond the
// last separator (an empty list, a lone character 0 and a lone separator have
// none). Code that visits many items walks this range: SUB::Item starts again
// from the front of the list on every call. The views point into the list.
class DelimitedItems {
 public:
  explicit DelimitedItems(std::string_view list) : list_(list) {}

  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    std::string_view operator*() const { return list_.substr(start_, end_ - start_); }
    Iterator& operator++();
    Iterator operator++(int);
    bool operator==(std::default_sentinel_t) const { return end_ == std::string_view::npos; }

   private:
    friend class DelimitedItems;
    // `start` is the first character after a separator.
    Iterator(std::string_view list, size_t start);

    std::string_view list_;
    size_t start_ = 0;
    size_t end_ = std::string_view::npos;  // the separator that closes the item
  };

  Iterator begin() const;
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view list_;
};

struct SUB {
  SUB() = delete;

  static int Count(std::string_view list);
  static std::string Item(std::string_view list, int index);
  static int64_t ItemInt(std::string_view list, int index, int64_t fallback);
  static DelimitedItems Items(std::string_view list) { return DelimitedItems(list); }
  // Value of the first item "name=value"; blanks after a separator and before
  // "=" do not count. A present but empty value gives "", not the fallback.
  // One pass over the list.
  static std::string Value(std::string_view list, std::string_view name, std::string_view fallback);
  static std::string SetItem(std::string_view list, int index, std::string_view text);
  // For a list separated by character 0: picks a separator that none of the
  // items contains.
  static std::string FreeSeparator(std::string_view list);
};
