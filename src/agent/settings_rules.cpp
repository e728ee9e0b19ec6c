// Rules of the agent's settings.
#include "agent/settings_rules.h"

#include "util/delimited_list.h"
#include "util/string_ops.h"
#include "util/text_format.h"

// Only the raw byte 1 reads as true; 0, 2 or any other byte except 255 reads as false.
std::optional<bool> Overrides::Value(Override which) const {
  const uint8_t value = Raw(which);
  if (value == kNotSet) return std::nullopt;
  return value == 1;
}

std::string Overrides::EncodeTransientSettings() const {
  std::string text = "|";
  for (const uint8_t value : values_) text += std::to_string(value) + "|";
  return text;
}

void Overrides::DecodeTransientSettings(std::string_view text) {
  size_t index = 0;
  // The index moves on even past an item that is not a number, so each later item still lands on
  // its own position. Items past the eighth are ignored.
  for (const std::string_view item : SUB::Items(text)) {
    if (index == kCount) break;
    if (const std::optional<int64_t> number = ParseInt64(item))
      values_[index] = static_cast<uint8_t>(static_cast<uint64_t>(*number) & 0xFF);
    ++index;
  }
}

bool IsYes(std::string_view text) { return text == "1"; }

int32_t CutTo32(int64_t value) {
  // Two's complement: the low 32 bits as a signed number.
  const auto low = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  // The negative value is computed rather than converted from an out-of-range unsigned number.
  // 0xFFFFFFFF gives ~low = 0 and so -1; 0x80000000 gives ~low = 0x7FFFFFFF and so the int32
  // minimum.
  return low <= 0x7FFFFFFFu ? static_cast<int32_t>(low) : -static_cast<int32_t>(~low) - 1;
}

std::string ReadableTime(int64_t seconds) { return DateTimeText(DateTimeFromSeconds(seconds)); }
