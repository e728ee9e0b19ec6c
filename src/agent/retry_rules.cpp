// Retries of a release.
#include "agent/retry_rules.h"

#include <algorithm>

#include "agent/settings_rules.h"
#include "util/string_ops.h"

// The checks run in a fixed order: done comes first, then declined, then the refused flag. A
// failed outcome without that flag is a plain failure, and that is the only end AfterReleaseTry
// turns into a retry.
ReleaseEnd ReleaseTry::End() const {
  if (outcome.done()) return ReleaseEnd::kTaken;
  if (outcome.declined()) return ReleaseEnd::kDeclined;
  return refused ? ReleaseEnd::kRefused : ReleaseEnd::kFailed;
}

// For example, with no interval the base is 900 s, so one failure gives 1800 s and three give 7200
// s. An interval of 3600 s with two failures gives 14400 s. The loop stops once the cap is
// reached, so the doubling cannot overflow, and the last min trims any overshoot.
int64_t RetryDelay(int32_t failures, int64_t probe_interval) {
  int64_t delay = probe_interval > 0 ? std::min(probe_interval, kMaxRetryDelaySeconds) : kRetryBaseSeconds;
  for (int32_t i = 0; i < failures && delay < kMaxRetryDelaySeconds; ++i) delay *= 2;
  return std::min(delay, kMaxRetryDelaySeconds);
}

// A failure count of 0 never makes a retry pending. A newer stamp, or a time at or past `next`,
// lets the check go on.
bool RetryPending(const RetryState& state, int32_t info_stamp, int64_t now) {
  return state.failures > 0 && state.stamp == info_stamp && now < state.next;
}

AfterTry AfterReleaseTry(ReleaseEnd end, int32_t info_stamp, const RetryState& before, int64_t now,
                         int64_t probe_interval) {
  AfterTry after;
  // A default RetryState has failures 0, so any other end clears the pending retry.
  if (end != ReleaseEnd::kFailed) {
    after.record_stamp = true;
    return after;
  }
  // A new stamp starts the count again.
  const int32_t failures = (before.stamp == info_stamp ? std::max(before.failures, 0) : 0) + 1;
  after.retry = {info_stamp, failures, now + RetryDelay(failures, probe_interval)};
  return after;
}

std::string ReleaseEndLogLine(ReleaseEnd end, int32_t info_stamp, const std::string& reason,
                              const RetryState& retry) {
  const std::string release = Concat({"Release ", std::to_string(info_stamp), " "});
  switch (end) {
    case ReleaseEnd::kTaken:
      return Concat({release, "taken"});
    case ReleaseEnd::kDeclined:
      return Concat({release, "declined by the user"});
    case ReleaseEnd::kRefused:
      return Concat({release, "refused: ", reason});
    case ReleaseEnd::kFailed:
      return Concat({release, "not taken (", reason, "): try ", std::to_string(retry.failures),
                     " failed, will retry at ", ReadableTime(retry.next)});
  }
  // Reached only for a value outside the four named ends.
  return {};
}
