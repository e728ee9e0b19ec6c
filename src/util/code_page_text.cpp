// Code page conversions through the system.
#include "util/code_page_text.h"

#include <climits>

// The first call, with no buffer, returns the needed length and the second fills it; zero, or a
// count other than that length, gives nullopt.
std::optional<std::u16string> WideFromCodePage(std::string_view text, uint32_t code_page) {
  if (text.empty()) return std::u16string();
  // The system calls take the length as an int.
  if (text.size() > INT_MAX) return std::nullopt;
  const UINT page = code_page == 0 ? CP_ACP : code_page;
  // Only an explicit code page rejects bytes that are no character there; code page 0 converts
  // without that check.
  const DWORD flags = code_page == 0 ? 0 : MB_ERR_INVALID_CHARS;
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::u16string wide(static_cast<size_t>(size), u'\0');
  auto* out = reinterpret_cast<wchar_t*>(wide.data());
  if (::MultiByteToWideChar(page, flags, text.data(), length, out, size) != size) return std::nullopt;
  return wide;
}

std::optional<std::string> AnsiFromWide(std::u16string_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  BOOL used_default = FALSE;
  // No best fit: "ł" must not quietly become "l" and name another file.
  const int size =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &used_default);
  // used_default is set when a character had to be replaced by the default character, which means
  // it has no exact counterpart.
  if (size <= 0 || used_default) return std::nullopt;
  std::string ansi(static_cast<size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, ansi.data(), size, nullptr,
                            &used_default) != size ||
      used_default)
    return std::nullopt;
  return ansi;
}
