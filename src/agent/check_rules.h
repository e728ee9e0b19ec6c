// The decisions of the agent's check cycle: when a check is due, whether a
// new setup applies (the check codes and their reasons), and the texts the
// cycle composes. Pure: the agent reads the settings and the clock and hands
// them in; steps that cost something (a size query over the network) come as
// functions that are called only when the decision gets that far.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "agent/rollout_rules.h"

// ShotTimeStatus: 0 no check, 1 check, 2 check and it is the run's only one.
enum ShotStatus { kNoShot = 0, kShotDue = 1, kShotOnly = 2 };
struct ShotTimeInputs {
  bool probing_enabled = true;
  bool forced = false;     // a check was requested (settings command 31)
  bool test_mode = false;  // checks every 5 seconds
  int64_t interval = 0;    // ProbeSecondsInterval
  int64_t last = 0;        // ProbeSecondsLast
  int64_t now = 0;         // NowSeconds
};
int ShotTimeStatus(const ShotTimeInputs& in);

// Test mode counts on its day only: the registry's "TestMode" is "1" and its
// "TestModeDate" is today's date as DateText writes it.
bool TestModeOn(std::string_view mode, std::string_view date, std::string_view today);

// ReAskDue: the re-ask interval is positive and has passed since the last
// offer.
bool ReAskDue(int64_t now, int64_t last, int64_t interval);
// ValidVersionMatch: an empty list matches every version; otherwise the
// version must be one of the comma-separated items, whole and exactly (a
// blank beside an item makes it another item).
bool ValidVersionMatch(std::string_view valid_versions, int32_t version_original);
// SizeMatch: the sizes differ by less than 100 (32-bit arithmetic).
bool SizeMatch(int32_t actual, int32_t expected);

// The check codes 0 to 6 of GetOkToPerformAU, each a further step passed,
// and the codes of a release its publisher steers: one whose rollout has
// not reached the installation yet, and one the publisher halted.
enum CheckCode {
  kInfoNotDownloaded = 0,
  kNoOriginalVersion = 1,
  kTooEarly = 2,
  kNotHigher = 3,
  kVersionMismatch = 4,
  kSizeMismatch = 5,
  kCheckOk = 6,
  kNotInRollout = 7,
  kHalted = 8,
};
struct CheckInputs {
  bool info_downloaded = false;
  int32_t version_original = 0;
  int32_t original_stamp = 0;
  int32_t info_stamp = 0;
  bool interactive = false;
  // A failed try of this release waits for its time (retry_rules.h).
  bool retry_pending = false;
  int32_t version_new = 0;
  std::function<bool()> re_ask_due;
  std::function<bool()> valid_version_match;
  std::function<bool()> size_match;
  // Whether the release's rollout has reached the installation; asked
  // before the size, so an installation it has not reached sends nothing
  // more to the server. None: taken.
  std::function<RolloutVerdict()> rollout;
};
int CheckCodeOf(const CheckInputs& in);
// "Error downloading .INFO file" ... "OK", "Not yet in the rollout",
// "Release halted"; empty for a code outside 0 to 8.
std::string CheckReasonText(int code);

// The check prompt: s22 + s23 + s24 and the test-mode note; s23 is left out
// for a local source (shorter than 2 characters, or a drive path); every
// PROG_NAME becomes the program name.
std::string CheckPromptText(std::string_view s22, std::string_view s23, std::string_view s24,
                            std::string_view source, bool test_mode, std::string_view program_name);

// "/WM_MSG=a:b": a and b as integers, 0 for a part that is missing or bad.
struct HostRegistration {
  int64_t window = 0;
  int64_t message = 0;
};
HostRegistration ParseWmMsg(std::string_view value);
