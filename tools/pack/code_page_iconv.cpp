// Names in a Windows code page through the C library's iconv (Linux build).
#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "unicode_text.h"

namespace pack {

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, uint16_t code_page) {
  if (!Utf8ToUtf16(utf8)) return std::nullopt;
  // No //TRANSLIT: a character without an exact counterpart is an error.
  const iconv_t converter = iconv_open(("CP" + std::to_string(code_page)).c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) return std::nullopt;
  std::string input(utf8);
  std::string output(input.size() * 2 + 8, '\0');
  char* in = input.data();
  size_t in_left = input.size();
  char* out = output.data();
  size_t out_left = output.size();
  const size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1) || in_left != 0) return std::nullopt;
  // glibc counts characters it could only approximate; an exact name has none.
  if (done != 0) return std::nullopt;
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace pack
