// Extraction benchmark driver: runs the stub's ExtractPackage on a setup file
// and reports the output rate and the process's peak working set.
//   extract_bench SETUP.exe TARGET_FOLDER
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <filesystem>

#include "package/extract_package_win32.h"
#include "util/narrow.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: extract_bench SETUP.exe TARGET_FOLDER\n");
    return 2;
  }
  ExtractPackageInput input;
  input.part1_path = argv[1];
  input.target_folder = argv[2];
  // The work alone: no pause for the progress window at the end.
  input.pacing = setup::Pacing::kNone;
  LARGE_INTEGER frequency, start, stop;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  const auto result = ExtractPackage(input);
  ::QueryPerformanceCounter(&stop);
  const double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  uint64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
    if (entry.is_regular_file()) bytes += entry.file_size();
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
  std::printf("extracted %llu bytes in %.3f s: %.1f MB/s, peak working set %.1f MiB, verdict %d\n",
              Narrow<unsigned long long>(bytes), seconds, static_cast<double>(bytes) / seconds / 1e6,
              static_cast<double>(memory.PeakWorkingSetSize) / 1048576.0, result.verdict ? 1 : 0);
  return result.verdict ? 0 : 1;
}
