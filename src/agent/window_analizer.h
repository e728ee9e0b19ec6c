// TAnalizer: one search for the main window of a process among the
// top-level windows, scored as window_score.h describes.
#pragma once

#include <windows.h>

#include <vector>

class TAnalizer {
 public:
  explicit TAnalizer(DWORD process_id) : process_id_(process_id) {}
  TAnalizer(const TAnalizer&) = delete;
  TAnalizer& operator=(const TAnalizer&) = delete;

  // The process's top-level window with the greatest score (the first of
  // equal scores, in the system's order); NULL when it has none that scores.
  HWND MainWindow();

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM analizer);

  DWORD process_id_;
  // The process's top-level windows in the system's order, at most
  // kMaxAnalysedWindows.
  std::vector<HWND> windows_;
};
