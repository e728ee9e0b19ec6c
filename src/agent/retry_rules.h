// What a try of a release leaves, and when a release whose try failed is
// tried again. The stamp of a release counts as acted on only when the
// release was taken (installed, or its notice shown), declined by the user,
// or refused for what it is (another product's token, another publisher, an
// unsigned release, a wrong hash, an INFO file that names nothing): trying
// the same bytes again would end the same way. A try that failed (a broken
// or timed-out download, no network, a setup that did not complete) leaves
// the stamp as it was, so a later check tries again, after a pause that
// grows with each failure of the same release. Pure.
#pragma once

#include <cstdint>
#include <string>

#include "util/outcome.h"

// How a try of a release ended.
enum class ReleaseEnd { kTaken, kDeclined, kRefused, kFailed };

// The end of an update or a notice: done, declined, or failed, and whether
// the failure is a refusal.
struct ReleaseTry {
  Outcome outcome = Outcome::Failed({});
  bool refused = false;
  ReleaseEnd End() const;
};

// A release whose last try failed: its stamp, how many of its tries failed
// in a row, and the time (agent clock) before which it is not tried again.
struct RetryState {
  int32_t stamp = 0;
  int32_t failures = 0;
  int64_t next = 0;
  bool operator==(const RetryState&) const = default;
};

// Without a check interval (one check per run, or none on the timer), the
// pause after a first failure is this long; it doubles with every further
// failure and never exceeds a day.
inline constexpr int64_t kRetryBaseSeconds = 15 * 60;
inline constexpr int64_t kMaxRetryDelaySeconds = 24 * 60 * 60;

// The pause before the next try after `failures` failed tries: the check
// interval (or the base) doubled per failure, at most a day.
int64_t RetryDelay(int32_t failures, int64_t probe_interval);

// A failed try of this very release waits for its time.
bool RetryPending(const RetryState& state, int32_t info_stamp, int64_t now);

struct AfterTry {
  bool record_stamp = false;  // the release counts as acted on
  RetryState retry;           // cleared unless the try failed
};
AfterTry AfterReleaseTry(ReleaseEnd end, int32_t info_stamp, const RetryState& before, int64_t now,
                         int64_t probe_interval);

// The agent log's words for the end of a try ("declined by the user",
// "refused: ...", "will retry at ..."), with the release's stamp.
std::string ReleaseEndLogLine(ReleaseEnd end, int32_t info_stamp, const std::string& reason,
                              const RetryState& retry);
