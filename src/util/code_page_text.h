// Names between a Windows code page and UTF-16. A package tells the code page
// its entry names are written in; the stub turns them into UTF-16 and
// creates the files with the wide functions, so "Größe.txt" arrives as
// "Größe.txt" whatever the system's ANSI code page is.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text in UTF-16. `code_page` 0 means the system's ANSI code page, read
// as the ANSI functions read it (what a package that does not tell its code
// page always got); any other code page must hold the bytes exactly:
// nullopt for bytes that are no character there.
std::optional<std::wstring> WideFromCodePage(std::string_view text, uint32_t code_page);

// The text in the system's ANSI code page, for the ANSI functions; nullopt
// when a character has no exact counterpart there.
std::optional<std::string> AnsiFromWide(std::wstring_view text);

// The same characters seen as UTF-16 code units (wchar_t is 16-bit here).
inline std::u16string_view AsUtf16(std::wstring_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
