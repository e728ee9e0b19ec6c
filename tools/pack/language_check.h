// What the stub can do with a project's language sections: the section names
// a user's language can have, and the keys it looks texts up by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pack {

// Every name the stub gives a user's language (ENGLISH, GERMAN, ...), in the
// order of its table. A section with another name is chosen only when it is
// the package's single section.
const std::vector<std::string>& SelectableLanguageNames();
bool IsSelectableLanguageName(std::string_view name);

// The keys the stub reads from the selected section: texts (s0 ... s12,
// captions, button captions) and settings (Charset, FontName, FontSize).
const std::vector<std::string>& LanguageKeys();
bool IsLanguageKey(std::string_view key);
// Charset, FontName and FontSize: how the texts are drawn, not texts.
bool IsLanguageSetting(std::string_view key);

}  // namespace pack
