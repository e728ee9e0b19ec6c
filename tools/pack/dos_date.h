// File dates in the DOS packed format the package stores: the date in the
// high 16 bits, the time in the low 16 bits, local time, 0 for "no date".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace pack {

// The DOS date of a moment in the builder's local time; 0 before 1980 or
// after 2107, which the format cannot hold.
uint32_t DosDateOfTime(std::time_t moment);
// "2024-12-11 16:21:34", or "none" for 0.
std::string FormatDosDate(uint32_t dos_date);

}  // namespace pack
