// An address whose opening by the shell leaves a trace: a batch file in the
// temporary folder that writes a marker file when it runs. Tests of windows
// with a button that opens an address use it to see the shell was asked.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

namespace fixture {

inline std::string TempPath(const std::string& name) {
  char folder[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

// Each address gets names of its own: the shell process of an earlier test
// may still hold its marker open when the next test starts, and a marker of
// the same name, delete-pending, could not be created again.
inline std::string UniqueName(const std::string& name) {
  static int count = 0;
  return name + "_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++count);
}

struct MarkedAddress {
  explicit MarkedAddress(const std::string& name = "dunvex_notice_open")
      : unique(UniqueName(name)), batch(TempPath(unique + ".bat")), marker(TempPath(unique + "_opened.txt")) {
    ::DeleteFileA(marker.c_str());
    std::ofstream(batch) << "@echo opened> \"" << marker << "\"\r\n";
  }
  ~MarkedAddress() {
    ::DeleteFileA(batch.c_str());
    ::DeleteFileA(marker.c_str());
  }
  MarkedAddress(const MarkedAddress&) = delete;
  MarkedAddress& operator=(const MarkedAddress&) = delete;

  // The shell starts the batch file in a process of its own; on a machine
  // busy with another test in the other Wine that can take seconds, so the
  // wait is long and ends as soon as the marker is there.
  bool Opened() const {
    for (int i = 0; i < 600; ++i) {
      if (::GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      ::Sleep(50);
    }
    return false;
  }

  std::string unique;  // first: the two paths below are made from it
  std::string batch;
  std::string marker;
};

}  // namespace fixture
