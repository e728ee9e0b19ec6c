// The process's one source of cheap random numbers: folder names and the
// failure texts of damaged fields. Not for secrets.
#pragma once

#include <cstdint>

// The next number of the process's sequence (splitmix64), seeded on first
// use from the time, the processor time used so far and where the system
// placed this program's data. Every call gives a new value, also within one
// clock tick.
uint64_t NextRandom();

// The next number below `bound` (at least 1). The modulo bias of a 64-bit
// draw is far below anything a folder name or a failure text could show.
uint64_t NextRandomBelow(uint64_t bound);
