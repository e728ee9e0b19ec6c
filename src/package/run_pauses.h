// The fixed pauses of a setup run, each with what it is for. They are the
// run's pacing as users know it (a window that is seen, bars that stand full
// for a moment, an engine's last window that gets the time to appear); every
// other wait of a run ends when the thing it waits for has happened.
#pragma once

#include <cstdint>

namespace setup {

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
// ends; it gets this long to appear before the completion is judged.
inline constexpr uint32_t kAfterEngineEndMs = 1000;
// How often a dialog whose process cannot be waited on is looked for.
inline constexpr uint32_t kEngineDialogPollMs = 100;
// After a web setup's download: the bars show the end, then reset.
inline constexpr uint32_t kAfterDownloadMs = 300;
inline constexpr uint32_t kAfterDownloadResetMs = 700;

}  // namespace setup
