// The build's progress line.
#include "progress_report.h"

#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pack {
namespace {

// The width the line is blanked with when it goes.
constexpr size_t kLineWidth = 72;

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

// last_ starts equal to start_, so the first line appears only once both the quiet second and one
// step have passed, which for a log means five seconds.
ProgressReport::ProgressReport() : start_(Clock::now()), last_(start_), terminal_(StderrIsTerminal()) {}

ProgressReport::~ProgressReport() {
  // Blanks the line with spaces and returns to its start, so later output begins in the first
  // column; this happens only on a terminal, and only if a line was shown.
  if (shown_ && terminal_) std::cerr << "\r" << std::string(kLineWidth, ' ') << "\r" << std::flush;
}

void ProgressReport::operator()(const BuildProgress& progress) {
  const auto now = Clock::now();
  // Calls made in between are dropped, so a line appears at most once per step.
  if (now - start_ < kQuietStart || now - last_ < (terminal_ ? kTerminalStep : kLogStep)) return;
  last_ = now;
  shown_ = true;
  char line[128];
  // With a zero total the share shows as 100%; snprintf cuts the text short at the buffer's size.
  std::snprintf(
      line, sizeof line, "packing: %3d%%  %.1f of %.1f MB, %u of %u files",
      progress.total_bytes ? static_cast<int>(100 * progress.done_bytes / progress.total_bytes) : 100,
      static_cast<double>(progress.done_bytes) / 1e6, static_cast<double>(progress.total_bytes) / 1e6,
      progress.done_files, progress.total_files);
  // On a terminal each line overwrites the last through \r; in a log each one gets its own line.
  std::cerr << (terminal_ ? "\r" : "") << line << (terminal_ ? "" : "\n") << std::flush;
}

}  // namespace pack
