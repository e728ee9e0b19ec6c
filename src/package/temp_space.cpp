// Temporary-folder decisions of the setup run.
#include "package/temp_space.h"

#include "util/string_ops.h"
#include "util/text_format.h"

namespace setup {

// Only the low 16 bits of the date are kept, so the suffix is 0 to 65535: 0x5A3C6B21 gives
// "SETUP_27425". No separator is added after temp_path.
std::string TempFolderName(std::string_view temp_path, uint32_t dos_date) {
  return Concat({temp_path, "SETUP_", std::to_string(dos_date & 0xFFFFu)});
}

std::optional<char> AlternativeTempDrive(char temp_drive, const std::optional<double> (&free_bytes)[3]) {
  char best = UpperAscii(temp_drive);
  double most = 0;
  for (int i = 0; i < 3; ++i) {
    // Strict comparison keeps the earlier letter on ties: with temp drive D and C=50, D=80, E=80,
    // D stays best and nullopt follows.
    if (free_bytes[i] && *free_bytes[i] > most) {
      most = *free_bytes[i];
      best = static_cast<char>('C' + i);
    }
  }
  // Also nullopt when no drive measured above zero, since best never left the temp drive.
  if (best == UpperAscii(temp_drive)) return std::nullopt;
  return best;
}

std::string TempSpacePromptText(bool always_confirm, std::string_view drive, double required,
                                double available, const LanguageLookup& text) {
  std::string prompt;
  if (always_confirm) prompt = text("s2", "Dunvex will extract files to your Temp Drive (<DRIVE>)<P>");
  // The short-space heading replaces the always-confirm one.
  if (required >= available) prompt = text("s3", "Limited Free Space on your Temp Drive! (<DRIVE>)<P>");
  if (prompt.empty()) return "";
  prompt += text("s4", "<P>Estimated space required on your Temp drive is: <T>  <SPACE_REQ> MB<P>");
  prompt += text("s5", "Free space available on your Temp drive is: <T>  <SPACE_AVAIL> MB<P>");
  prompt += text("s6", "<P>Continue with Setup?<P>");
  // Placeholders are filled only after every part is appended, so the s4 and s5 lines get their
  // values too.
  prompt = ReplaceStr(prompt, "<DRIVE>", drive);
  prompt = ReplaceStr(prompt, "<SPACE_REQ>", FormatMB(static_cast<int64_t>(required)));
  return ReplaceStr(prompt, "<SPACE_AVAIL>", FormatMB(static_cast<int64_t>(available)));
}

}  // namespace setup
