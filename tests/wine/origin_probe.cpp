// Prints the origin of the setup as the special folders module sees it, twice
// (the second time from its caches), for the test that starts this program
// with and without "/OriginExe=" on its command line.
#include <cstdio>

#include "env/system_folders_win32.h"

int main() {
  for (int round = 0; round < 2; ++round)
    std::printf("OriginExe=%s\nOriginDir=%s\n", OriginExe().c_str(), OriginDir().c_str());
  return 0;
}
