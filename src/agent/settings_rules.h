// The rules of the agent's settings that need no system: the per-run
// overrides and their transfer string, the clock's readable form, the 32-bit
// cut of the keys stored as 32-bit numbers, and the text of a settings file
// value read as a number or a yes/no. Pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Eight yes/no settings a run can fix whatever the INFO file says; 255 means
// not set (the file counts), 1 true, anything else false. Their order is the
// order of the transfer string and of settings commands 20 to 25.
enum class Override : size_t {
  kAskBeforeCheck = 0,
  kConfirmDownload = 1,
  kConfirmInstall = 2,
  kBackgroundUpdate = 3,
  kInformFinish = 4,
  kRestartProcess = 5,
  kConfirmDownloadForced = 6,
  kConfirmInstallForced = 7,
};

class Overrides {
 public:
  static constexpr size_t kCount = 8;
  static constexpr uint8_t kNotSet = 255;

  Overrides() { values_.fill(kNotSet); }
  uint8_t Raw(Override which) const { return values_[static_cast<size_t>(which)]; }
  void Set(Override which, uint8_t value) { values_[static_cast<size_t>(which)] = value; }
  // nullopt when not set, else whether it is 1.
  std::optional<bool> Value(Override which) const;

  // "|" then each value in decimal followed by "|".
  std::string EncodeTransientSettings() const;
  // Item i (a decimal number) sets value i to its low byte; an item that is
  // missing or no number leaves that value as it was.
  void DecodeTransientSettings(std::string_view text);

 private:
  std::array<uint8_t, kCount> values_{};
};

// A yes/no settings value: true exactly for the text "1".
bool IsYes(std::string_view text);
// The low 32 bits of a value read as a signed 64-bit number.
int32_t CutTo32(int64_t value);
// The readable copy of a clock value: "31-JUL-2023 21:20:00".
std::string ReadableTime(int64_t seconds);
