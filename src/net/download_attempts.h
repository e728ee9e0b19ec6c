// A download that broke off on the way is tried again a few times, each
// after a longer pause, and each further attempt continues what the earlier
// ones kept. The rules of when to try again and how long to wait are pure;
// the attempts and the waits go through a small host, which the agent and
// the web setup implement and host tests replace.
#pragma once

#include <cstdint>

#include "util/outcome.h"

// What one attempt at a download left besides its outcome.
struct DownloadReport {
  // The transfer failed on the way (a connection that could not be made or
  // broke off, a body cut short, an answer that did not fit the kept
  // bytes): what arrived is kept, and another attempt may get further. A
  // time-out is not such a failure: the user has waited long enough.
  bool broken = false;
  // Bytes an earlier attempt kept that this one took over (0: the file came
  // whole). The whole file when the server confirmed that what was kept is
  // its current version.
  uint64_t resumed_from = 0;
};

// A few attempts within one run (one check of the agent, one web setup):
// enough to ride out a connection that drops now and then, few enough that
// a server that is down is given up within half a minute. What the last
// attempt kept stays for the next run.
inline constexpr int kDownloadAttempts = 4;

// The pause before attempt `attempt` (2, 3, ...): two seconds, doubling, so
// that a connection that needs a while to come back gets it.
uint32_t PauseBeforeAttempt(int attempt);

// Whether attempt number `attempts_made` (from 1) is followed by another.
bool TryAgain(const Outcome& outcome, const DownloadReport& report, int attempts_made);

class DownloadAttemptHost {
 public:
  virtual ~DownloadAttemptHost() = default;
  // One attempt: continues what earlier attempts kept.
  virtual Outcome Attempt(DownloadReport& report) = 0;
  // Waits `milliseconds` before attempt `next`, the windows answering
  // meanwhile; false when the user aborted the download in that time.
  virtual bool Pause(uint32_t milliseconds, int next, const Outcome& broken) = 0;
  // A file completed from kept bytes is taken only when this is true (its
  // SHA-256, where one is known, is right); otherwise the host has removed
  // it, and the file is fetched whole once more.
  virtual bool ResumedFileRight() = 0;
};

// Attempts until one is done, declined or failed for good, or until
// kDownloadAttempts broke off; the outcome of the last attempt.
Outcome DownloadWithAttempts(DownloadAttemptHost& host);
