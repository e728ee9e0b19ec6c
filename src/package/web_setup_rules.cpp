// Pure rules of the web setup.
#include "package/web_setup_rules.h"

#include <span>

#include "package/package_format.h"
#include "package/pe_certificate.h"
#include "util/string_ops.h"
#include "util/text_format.h"

namespace {

// Distance back from the package end to the trailer's AgentMode byte, which sits 5 bytes before
// that end.
constexpr size_t kAgentModeFromEnd = package::kTrailerSize - package::trailer_offset::kAgentMode;

}  // namespace

std::string MakeAgentCopy(std::string image) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  const uint64_t stored_end = package::PackageEndOffset(bytes);
  if (stored_end > image.size()) return image;
  // A stored end of 0 means none is recorded, so the file's end counts: for "abcdefgh" the end is
  // 8 and byte 3 becomes 1.
  const size_t end = stored_end == 0 ? image.size() : static_cast<size_t>(stored_end);
  // A signature appended after the package stays: the installed agent then
  // knows its publisher and demands the same of the update files it runs.
  MemoryByteSource source(bytes);
  const std::optional<package::CertificateTable> table = package::FindCertificateTable(source);
  const bool signature_follows = table && table->offset >= end;
  // A 3000-byte tail with no certificate table at or after the end is cut; a 10000-byte tail, or
  // one holding the signature, stays.
  if (end < image.size() && image.size() - end < kDroppedTailLimit && !signature_follows) image.resize(end);
  // Images of 5 bytes or fewer, such as "abcde", come back unchanged.
  if (end > kAgentModeFromEnd) image[end - kAgentModeFromEnd] = 1;
  return image;
}

std::string WebLocalPath(std::string_view source, std::string_view name) {
  // Trailing backslashes are stripped, so exactly one joins folder and name.
  std::string_view folder = source;
  while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  return Concat({folder, "\\", name});
}

std::string WebDownloadUrl(std::string_view source, std::string_view name) {
  return Concat({source, "/", name});
}

int64_t ParseSetupSize(std::string_view text) {
  const std::string_view digits = TrimView(text);
  if (digits.empty()) return 0;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    // Checked before multiplying: value * 10 + digit must stay within INT64_MAX, or the whole text
    // counts as 0.
    if (value > (INT64_MAX - (c - '0')) / 10) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string DownloadPromptText(std::string_view prompt, std::string_view setup_size) {
  return ReplaceStr(prompt, "<SIZE>", FormatMB(ParseSetupSize(setup_size)));
}
