// The fixed pauses of a setup run, each with what it is for, and the
// publisher's choice of a setup without them. They are the run's pacing as
// users know it (a window that is seen, bars that stand full for a moment,
// an engine's last window that gets the time to appear); every other wait of
// a run ends when the thing it waits for has happened.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/string_ops.h"

namespace setup {

// The setup starts on the main window's first timer tick, a second after
// the window was made (kMainTimerMs, ui/main_window.h).

// The progress window is on the screen before the extraction starts.
inline constexpr uint32_t kBeforeExtractionMs = 1000;
// The full bars stay in view after the extraction.
inline constexpr uint32_t kAfterExtractionMs = 1000;
// The end of the extraction walk, and the time a user takes from a disk
// prompt's OK to the drive (a disk just inserted needs a moment).
inline constexpr uint32_t kExtractionEndMs = 500;
inline constexpr uint32_t kAfterDiskPromptMs = 500;
// The engine's first window comes up while ours goes.
inline constexpr uint32_t kAfterEngineStartMs = 1000;
// An engine may leave a dialog of its dialog class behind when its process
// ends, or signal its completion from a process it left behind; after its
// process and that dialog have gone, the run waits this long before it
// judges the completion. Without pauses the wait ends as soon as the atom is
// gone.
inline constexpr uint32_t kAfterEngineEndMs = 1000;
// How often the completion atom is looked for during that wait.
inline constexpr uint32_t kCompletionPollMs = 10;
// How often a dialog whose process cannot be waited on is looked for.
inline constexpr uint32_t kEngineDialogPollMs = 100;
// After a web setup's download: the bars show the end, then reset.
inline constexpr uint32_t kAfterDownloadMs = 300;
inline constexpr uint32_t kAfterDownloadResetMs = 700;

// The publisher's choice ("[package] pauses = none" in the project): the
// package's option "Pauses=none". Without it, or with any other value, a
// setup keeps the pauses above; readers older than the option ignore it.
inline constexpr std::string_view kPausesOption = "Pauses";
inline constexpr std::string_view kNoPauses = "none";

enum class Pacing {
  kSpecified,  // the pauses above
  // None of the pauses that wait for nothing: the setup starts as soon as
  // its window is made, and skips the pauses before and after the
  // extraction, at its end, after the engine starts and after a web setup's
  // download; an agent skips its own pacing pauses. The disk prompt's pause
  // and the wait for the completion atom stay: they wait for something.
  kNone,
};

// The pacing a package's "Pauses" option asks for.
inline Pacing PacingOf(std::string_view pauses_option) {
  return SameTextNoCase(TrimView(pauses_option), kNoPauses) ? Pacing::kNone : Pacing::kSpecified;
}

// A pause as the pacing has it: all of it, or none.
constexpr uint32_t Paced(Pacing pacing, uint32_t milliseconds) {
  return pacing == Pacing::kNone ? 0 : milliseconds;
}

}  // namespace setup
