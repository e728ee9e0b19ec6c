// The main window of setup mode and of the agent: a small progress window
// with the product icon, a label and two progress bars. It carries the
// process's message loop; its one-second timer drives the run. The window
// knows nothing of what the run does: the role that owns it passes its steps
// in as callbacks, and the runs it serves reach its label and bars through
// the object.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/progress_bar.h"
#include "util/win32_handle.h"

// The id of the window's one timer, and its interval: the setup starts on
// its first tick, the agent's cycle runs on every tick.
inline constexpr UINT_PTR kMainTimerId = 1;
inline constexpr UINT kMainTimerMs = 1000;
struct MainWindowSettings {
  std::string class_name;  // setup: the executable's full path; agent: ".AutoUpdate." + name
  std::string title;
  int charset = 0;  // the package's charset: 177 and 178 lay the window out right to left
  std::string font_name = "Tahoma";
  int font_size = 8;
  // Each tick of the timer: the setup start or the agent's cycle.
  std::function<void()> on_timer;
  // The first tick comes as soon as the message loop runs instead of a
  // timer's interval later (a setup whose publisher chose no pauses).
  bool first_tick_at_once = false;
  // The messages the window does not handle itself (the agent's private
  // messages); returns true when it handled the message, with the result in
  // `result`.
  std::function<bool(UINT message, WPARAM, LPARAM, LRESULT& result)> on_private_message;
  // Runs when the window is destroyed, before the loop ends (the run's
  // clean-up).
  std::function<void()> on_destroy;
};

class MainWindow {
 public:
  explicit MainWindow(MainWindowSettings settings);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the class, creates the window hidden and runs the message loop
  // until the window is destroyed or a quit message arrives ("WinMain"). The
  // timer is killed when the loop has ended.
  void Run();

  HWND Handle() const { return window_; }
  HWND Label() const { return label_; }
  HWND MainBar() const { return main_bar_; }
  HWND BusyBar() const { return busy_bar_; }

  // A window that is shown is painted at once, however soon the run hides
  // it again.
  void Show(bool visible);
  void ShowBusyBar();
  void KillTimer();
  // Ends the loop: the window procedure's destroy handling, also for a
  // window that was never made.
  void DestroyMainWindow();

  // Applies the label's look and text. The window keeps the font until the
  // next label or its own end.
  void SetProgressLabel(const std::string& text, const std::string& face, int charset, int size);

  // The bars' display: event 0 gives the main bar the range 0..maximum, the
  // position and the step and starts the busy bar again; event 1 steps the
  // main bar once and moves the busy bar to its next position. Other events
  // do nothing. Steps are drawn at most every 40 ms; the last ones when the
  // messages next run.
  void MainProgressCallback(int event, int maximum, int position, int step);
  // The progress object that reports to MainProgressCallback, made on first
  // use ("CreateMainProgress").
  TProgBar& Progress();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateChildren(HWND window);
  void Paint();
  // Shows the bars' positions as the steps left them.
  void DrawSteps();
  void StopDrawTimer();

  MainWindowSettings settings_;
  HINSTANCE instance_;
  bool registered_ = false;
  HWND window_ = nullptr;
  HWND label_ = nullptr;
  HWND main_bar_ = nullptr;
  HWND busy_bar_ = nullptr;
  bool loop_end_ = false;
  int busy_position_ = 0;  // 1, 2, 3, 4, 5, 0, ...
  // The main bar as the steps have moved it; the bars show it when drawn.
  int main_position_ = 0;
  int main_maximum_ = 100;
  int main_step_ = 10;
  DWORD last_draw_ = 0;
  bool draw_timer_ = false;
  FontHandle creation_font_;
  FontHandle label_font_;
  std::unique_ptr<TProgBar> progress_;
};
