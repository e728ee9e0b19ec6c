// The line about an ended setup engine.
#include "package/engine_end.h"

#include "util/string_ops.h"

namespace setup {

namespace {

// Exit codes from here on are status words, read in hexadecimal.
constexpr uint32_t kFirstStatusCode = 0x10000;
// Eight hexadecimal digits of four bits each cover all 32 bits of an exit code.
constexpr int kStatusDigits = 8;
constexpr int kBitsPerDigit = 4;
constexpr uint32_t kDigitMask = 0xF;

// Codes below 0x10000 are shown in decimal only. From there the decimal is followed by eight hex
// digits: 0xC0000005 gives "3221225477 (0xC0000005)", and 0x10000 gives "65536 (0x00010000)".
std::string ExitCodeText(uint32_t exit_code) {
  std::string text = std::to_string(exit_code);
  if (exit_code < kFirstStatusCode) return text;
  std::string hex(kStatusDigits, '0');
  // Digits are filled from the last one, shifting four bits each step, so unused high digits stay
  // '0'.
  for (int digit = kStatusDigits - 1; digit >= 0; --digit, exit_code >>= kBitsPerDigit)
    hex[static_cast<size_t>(digit)] = "0123456789ABCDEF"[exit_code & kDigitMask];
  return Concat({text, " (0x", hex, ")"});
}

}  // namespace

std::string EngineEndText(std::string_view engine_name, uint32_t exit_code, bool completed,
                          std::string_view atom_name) {
  std::string text = Concat({"Setup engine ", engine_name, " ended: exit code ", ExitCodeText(exit_code)});
  // The missing-library note comes before the completion verdict, whichever verdict follows.
  if (exit_code == kLibraryNotFoundExitCode)
    text += ", it could not start: a library it needs is missing (build it statically)";
  if (completed) return text + ", completion signalled";
  // A nonzero code without the signal gets the short verdict. Only exit code 0 without the signal
  // gets the atom's name and what the missing signal means for the run.
  if (exit_code != 0) return text + ", completion not signalled";
  return Concat({text, ", but it did not signal completion: it must delete the global atom ", atom_name,
                 " before it ends (see docs/engines.md); the run counts as not completed"});
}

}  // namespace setup
