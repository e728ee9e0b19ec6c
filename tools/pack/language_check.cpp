// Language names from the stub's own table, so that the builder accepts
// exactly the names the stub can choose.
#include "language_check.h"

#include <algorithm>

#include "ui/language_names.h"
#include "util/string_ops.h"

namespace pack {
namespace {

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& known) { return SameTextTrimmed(known, name); });
}

}  // namespace

const std::vector<std::string>& SelectableLanguageNames() {
  // The stub names the user's language by its primary identifier (10 bits);
  // some table entries can never come out of that lookup.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    for (int id = 0; id < 1024; ++id) {
      const std::string name = LanguageName(id);
      if (!name.empty() && !Contains(found, name)) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  return names;
}

bool IsSelectableLanguageName(std::string_view name) { return Contains(SelectableLanguageNames(), name); }

const std::vector<std::string>& LanguageKeys() {
  static const std::vector<std::string> keys = {"s0",        "s1",       "s2",       "s3",
                                                "s4",        "s5",       "s6",       "s7",
                                                "s8",        "s10",      "s11",      "s12",
                                                "Attention", "Confirm",  "Error",    "BtnText",
                                                "Charset",   "FontName", "FontSize", "WrongPublisher"};
  return keys;
}

bool IsLanguageKey(std::string_view key) { return Contains(LanguageKeys(), key); }

bool IsLanguageSetting(std::string_view key) {
  return SameTextTrimmed(key, "Charset") || SameTextTrimmed(key, "FontName") ||
         SameTextTrimmed(key, "FontSize");
}

}  // namespace pack
