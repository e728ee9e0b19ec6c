// Records how the shell started it, for the tests of what a program asks the
// shell to open. Registered for a URL scheme with the command
//   "url_recorder.exe" "RECORD FILE" "%1"
// it appends its whole command line to the record file, one line a start.
#include <windows.h>

#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream(argv[1], std::ios::binary | std::ios::app) << ::GetCommandLineA() << "\n";
  return 0;
}
