// Checksum benchmark driver: sums a file as a setup run does before it
// extracts, and reports the rate.
//   checksum_bench FILE [ROUNDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "package/checksum.h"
#include "package/file_info.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: checksum_bench FILE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int round = 0; round < rounds; ++round) {
    const auto file = OpenFileForReading(argv[1]);
    if (!file) return 1;
    LARGE_INTEGER frequency, start, stop;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    const uint32_t sum = package::PackageChecksum(*file, 74);
    ::QueryPerformanceCounter(&stop);
    const double seconds =
        static_cast<double>(stop.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    const double bytes = static_cast<double>(file->Size());
    std::printf("summed %.0f bytes in %.4f s: %.1f MB/s, sum %lu\n", bytes, seconds, bytes / seconds / 1e6,
                static_cast<unsigned long>(sum));
  }
  return 0;
}
