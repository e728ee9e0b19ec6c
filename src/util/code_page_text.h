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
std::optional<std::u16string> WideFromCodePage(std::string_view text, uint32_t code_page);

// The text in the system's ANSI code page, for the ANSI functions; nullopt
// when a character has no exact counterpart there.
std::optional<std::string> AnsiFromWide(std::u16string_view text);

// The text as the wide functions take it (wchar_t is UTF-16 here). UTF-16
// is kept in std::u16string: std::wstring would link the library's whole
// wide-string instantiation into the stub.
inline const wchar_t* WidePointer(const std::u16string& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
