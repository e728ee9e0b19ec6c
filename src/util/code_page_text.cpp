// Code page conversions through the system.
#include "util/code_page_text.h"

#include <climits>

std::optional<std::wstring> WideFromCodePage(std::string_view text, uint32_t code_page) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const UINT page = code_page == 0 ? CP_ACP : code_page;
  const DWORD flags = code_page == 0 ? 0 : MB_ERR_INVALID_CHARS;
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  if (::MultiByteToWideChar(page, flags, text.data(), length, wide.data(), size) != size) return std::nullopt;
  return wide;
}

std::optional<std::string> AnsiFromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  BOOL used_default = FALSE;
  // No best fit: "ł" must not quietly become "l" and name another file.
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0,
                                         nullptr, &used_default);
  if (size <= 0 || used_default) return std::nullopt;
  std::string ansi(static_cast<size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, ansi.data(), size, nullptr,
                            &used_default) != size ||
      used_default)
    return std::nullopt;
  return ansi;
}
