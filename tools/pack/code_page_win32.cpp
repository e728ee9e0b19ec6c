// Names in a Windows code page through the system's conversion (Windows build).
#include <windows.h>

#include "unicode_text.h"

namespace pack {

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, uint16_t code_page) {
  const auto wide = Utf8ToUtf16(utf8);
  if (!wide) return std::nullopt;
  if (wide->empty()) return std::string();
  const auto* text = reinterpret_cast<const wchar_t*>(wide->data());
  const int length = static_cast<int>(wide->size());
  BOOL used_default = FALSE;
  // No best fit: a character without an exact counterpart uses the default
  // character, and the name is refused.
  const int size = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr,
                                         &used_default);
  if (size <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text, length, out.data(), size, nullptr,
                        &used_default);
  if (used_default) return std::nullopt;
  return out;
}

}  // namespace pack
