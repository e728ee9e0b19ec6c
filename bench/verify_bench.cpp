// The agent's check of a signed update's file: SHA-256 through the system's
// provider (CNG), as the agent hashes a fetched update before it stops or
// runs anything, and, for the same file, a plain read through the same 1 MiB
// pieces (what any check must at least pay). Prints one line per kind:
//   verify_bench FILE hash|read
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "package/release_crypto_win32.h"

namespace {

constexpr DWORD kPiece = 1 << 20;

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& stop) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(stop.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Reads the whole file; its size, or -1.
long long ReadAll(const char* path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const std::unique_ptr<char[]> buffer(new char[kPiece]);
  long long total = 0;
  DWORD read = 0;
  while (::ReadFile(file, buffer.get(), kPiece, &read, nullptr) && read > 0) total += read;
  ::CloseHandle(file);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: verify_bench FILE hash|read\n");
    return 2;
  }
  const bool hash = std::strcmp(argv[2], "hash") == 0;
  LARGE_INTEGER start, stop;
  ::QueryPerformanceCounter(&start);
  long long bytes = 0;
  if (hash) {
    if (!release::SystemSha256OfFile(argv[1])) return 1;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExA(argv[1], GetFileExInfoStandard, &data);
    bytes = static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  } else {
    bytes = ReadAll(argv[1]);
    if (bytes < 0) return 1;
  }
  ::QueryPerformanceCounter(&stop);
  const double seconds = Seconds(start, stop);
  std::printf("%s %.4f s %.1f MB/s\n", argv[2], seconds, static_cast<double>(bytes) / seconds / 1e6);
  return 0;
}
