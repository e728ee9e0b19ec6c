// The attempts of a download.
#include "net/download_attempts.h"

namespace {

// The pause before the second attempt; each later one waits twice as long.
constexpr uint32_t kFirstPauseMs = 2000;

}  // namespace

uint32_t PauseBeforeAttempt(int attempt) {
  if (attempt < 2) return 0;
  const int doublings = attempt - 2;
  // Bounded by the number of attempts; never shifted past the 32 bits.
  return doublings >= 16 ? kFirstPauseMs << 16 : kFirstPauseMs << doublings;
}

bool TryAgain(const Outcome& outcome, const DownloadReport& report, int attempts_made) {
  // A user's abort, a status of the server, a file refused: another attempt
  // would end the same way.
  return outcome.failed() && report.broken && attempts_made < kDownloadAttempts;
}

Outcome DownloadWithAttempts(DownloadAttemptHost& host) {
  int attempt = 1;
  for (;;) {
    DownloadReport report;
    Outcome outcome = host.Attempt(report);
    // A wrong file made of two transfers is fetched whole at once, without
    // counting: the host removed it, so the next attempt has no kept bytes
    // and is resumed only after it broke off itself, which counts.
    if (outcome.done() && report.resumed_from > 0 && !host.ResumedFileRight()) continue;
    if (!TryAgain(outcome, report, attempt)) return outcome;
    ++attempt;
    if (!host.Pause(PauseBeforeAttempt(attempt), attempt, outcome)) return Outcome::Declined();
  }
}
