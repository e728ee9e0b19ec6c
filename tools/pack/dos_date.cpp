// DOS dates, both ways.
#include "dos_date.h"

#include <cstdio>

namespace pack {

uint32_t DosDateOfTime(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &moment) != 0) return 0;
#else
  if (!localtime_r(&moment, &local)) return 0;
#endif
  if (local.tm_year < 80 || local.tm_year > 207) return 0;
  const auto field = [](int value) { return static_cast<uint32_t>(value); };
  const uint32_t date = field(local.tm_year - 80) << 9 | field(local.tm_mon + 1) << 5 | field(local.tm_mday);
  const uint32_t time = field(local.tm_hour) << 11 | field(local.tm_min) << 5 | field(local.tm_sec / 2);
  return date << 16 | time;
}

std::string FormatDosDate(uint32_t dos_date) {
  if (dos_date == 0) return "none";
  const uint32_t date = dos_date >> 16;
  const uint32_t time = dos_date & 0xFFFFu;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15u,
                date & 31u, time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
  return text;
}

}  // namespace pack
