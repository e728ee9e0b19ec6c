// Progress of a build on standard error once packing takes more than a
// moment: a line rewritten in place on a terminal, a line every few seconds
// in a log.
#pragma once

#include <chrono>

#include "package_writer.h"

namespace pack {

class ProgressReport {
 public:
  ProgressReport();
  ~ProgressReport();
  ProgressReport(const ProgressReport&) = delete;
  ProgressReport& operator=(const ProgressReport&) = delete;

  void operator()(const BuildProgress& progress);

 private:
  using Clock = std::chrono::steady_clock;
  // How often the line changes: smooth on a terminal, sparse in a log.
  static constexpr auto kTerminalStep = std::chrono::milliseconds(200);
  static constexpr auto kLogStep = std::chrono::seconds(5);
  // A build shorter than this shows no progress at all.
  static constexpr auto kQuietStart = std::chrono::seconds(1);
  Clock::time_point start_;
  Clock::time_point last_;
  bool terminal_;
  bool shown_ = false;
};

}  // namespace pack
