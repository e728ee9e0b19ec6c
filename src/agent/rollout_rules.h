// Releases a publisher steers after publishing them: a rollout that reaches
// a share of the installations, spread evenly over days from the release's
// publication, and the halt that stops a bad release. Each installation
// keeps a random number of its own (its place among all installations); a
// release reaches it once the share reached by the clock passes that place,
// so the same installation decides the same way every time and, as the
// share grows, stays reached. Pure: the number, the INFO file's fields and
// the clock come in.
#pragma once

#include <cstdint>
#include <string>

// The INFO file's keys (section NewSetup), as the builder writes them.
inline constexpr char kRolloutStartKey[] = "RolloutStart";
inline constexpr char kRolloutDaysKey[] = "RolloutDays";
inline constexpr char kRolloutPercentKey[] = "RolloutPercent";
inline constexpr char kHaltedKey[] = "Halted";

// The INFO file's fields of a release's rollout. Without
// any, every installation takes the release at its next check.
struct Rollout {
  int64_t start = 0;      // RolloutStart: the publication, seconds since 1970 (UTC); 0: not given
  int64_t days = 0;       // RolloutDays: spread over this many days; 0 or less: at once
  int64_t percent = 100;  // RolloutPercent: the share reached in the end, 0 to 100
  int64_t halted = 0;     // Halted: when the publisher stopped it (seconds since 1970); 0: not halted
};

// A rollout's days count up to this many; a larger value reads as this.
inline constexpr int64_t kMaxRolloutDays = 3650;
inline constexpr int64_t kSecondsPerDay = 86400;
// Shares are parts of this whole, the range of an installation's number.
inline constexpr uint64_t kWholeShare = uint64_t{1} << 32;

// Whether the release is kept from some installations at all (a share
// below all, or a spread over days).
bool RolloutLimits(const Rollout& rollout);

// The share of installations the rollout has reached at `now_utc` (seconds
// since 1970), in parts of kWholeShare: percent of the whole, times the
// part of the days gone by (none before the start).
uint64_t RolloutReach(const Rollout& rollout, int64_t now_utc);

enum class RolloutVerdict { kTaken, kNotYet, kHalted };

// Whether the installation's number decides: the release is not halted,
// the user did not ask, and the rollout limits who takes it. An
// installation whose number never decides need not draw one.
bool RolloutNeedsNumber(const Rollout& rollout, bool interactive);

// A halted release is taken by none; a check the user asked for takes any
// other at once; otherwise the installation whose number lies below the
// share reached takes it (`number` counts only when it decides).
RolloutVerdict DecideRollout(const Rollout& rollout, int64_t now_utc, bool interactive, uint32_t number);

// A share as a percentage rounded to one decimal ("12.5%").
std::string ShareText(uint64_t share);
