// UTF-8 text of a project turned into what Windows stores: UTF-16 for the
// version resource, a Windows code page for the entry names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pack {

// nullopt for text that is not well-formed UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// UTF-8 of UTF-16 code units; nullopt for an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

// The name in the given Windows code page (874, 932, 936, 949, 950,
// 1250 ... 1258); nullopt when a character has no exact counterpart there or
// the name is not UTF-8. No best-fit replacements: "ł" never becomes "l".
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, uint16_t code_page);

}  // namespace pack
