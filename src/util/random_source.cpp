// One generator for the process. Reseeding per call from the clock handed out
// equal "random" texts for two calls in the same tick (two broken tokens then
// compared equal); stepping one state gives every call its own value. Only
// the C clocks are used: std::random_device and std::chrono would link the
// runtime's string and exception code into the stub for a seed.
#include "util/random_source.h"

#include <ctime>

uint64_t NextRandom() {
  static uint64_t state = [] {
    static const char anchor = 0;
    const auto seconds = static_cast<uint64_t>(std::time(nullptr));
    const auto ticks = static_cast<uint64_t>(std::clock());
    return (seconds << 32) ^ ticks ^ (uint64_t{reinterpret_cast<uintptr_t>(&anchor)} << 12);
  }();
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t NextRandomBelow(uint64_t bound) { return NextRandom() % bound; }
