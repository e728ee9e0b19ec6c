// The process's one source of cheap random numbers: folder names and the
// failure texts of damaged fields. Not for secrets.
#pragma once

#include <cstdint>

// The next number of the process's sequence (splitmix64), seeded on first
// use from the time, the processor time used so far and where the system
// placed this program's data. Every call gives a new value, also within one
// clock tick.
uint64_t NextRandom();
