// TProgBar: how a long transfer reports progress without knowing any window.
// Every report goes to a display procedure fixed at creation, and the
// thread's window messages are dispatched before and after it, so the
// program's windows (timers included) run inside the reports. A step, which
// comes with every received chunk, is always shown but looks at the queue
// only when the last look is kStepPumpIntervalMs old: under Wine a look costs
// more than a chunk of a fast download takes to arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TProgBar {
 public:
  // event 0: set the range 0..maximum, the position and the step size;
  // event 1: advance one step. `reserved` is always 0.
  using Display = std::function<void(int event, int reserved, int maximum, int position, int step,
                                     const std::string& text)>;

  explicit TProgBar(Display display);
  TProgBar(const TProgBar&) = delete;
  TProgBar& operator=(const TProgBar&) = delete;
  // Leaves the display reset (range 0, position 0).
  ~TProgBar();

  void Start(int position, int maximum);
  void Step(const std::string& text);
  // Shows nothing; only lets the waiting messages run.
  void Caption(const std::string& text);
  bool CancelRequested() const { return cancel_requested_; }

  static constexpr int64_t kStepPumpIntervalMs = 5;

 private:
  // Dispatches the waiting messages and notes when.
  void Pump();

  Display display_;
  bool cancel_requested_ = false;
  int64_t last_pump_ = 0;  // MsClock of the last dispatch
};
