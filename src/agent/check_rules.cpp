// Decisions of the agent's check cycle.
#include "agent/check_rules.h"

#include "util/delimited_list.h"
#include "util/string_ops.h"

namespace {

constexpr std::string_view kReasons =
    "|Error downloading .INFO file|Error reading .ORIGINAL file|Too early for retesting|New version is not "
    "higher then old version|\"Valid for version\" mismatch|Download file size error|OK|Not yet in the "
    "rollout|Release halted|";
constexpr std::string_view kTestModeNote =
    "<P><P><T><B>PLEASE NOTE</B> - You are now running in <B>Test Mode</B>!";
constexpr int64_t kTestModeInterval = 5;

// Signed 64-bit addition without overflow: a hostile settings file can hold
// any number, and the sum only decides "due or not".
int64_t SaturatedSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return a > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

}  // namespace

int ShotTimeStatus(const ShotTimeInputs& in) {
  if (!in.probing_enabled && !in.forced) return kNoShot;
  const int64_t base = in.test_mode ? kTestModeInterval : in.interval;
  int status = in.now >= SaturatedSum(in.last, base) ? kShotDue : kNoShot;
  // Interval 0: one check per run; -1: none on the timer.
  if (in.interval == 0 && status == kShotDue) status = kShotOnly;
  if (in.interval == -1) status = kNoShot;
  if (in.forced) status = kShotDue;
  return status;
}

bool TestModeOn(std::string_view mode, std::string_view date, std::string_view today) {
  return mode == "1" && date == today;
}

bool ReAskDue(int64_t now, int64_t last, int64_t interval) {
  return interval > 0 && now > SaturatedSum(last, interval);
}

bool ValidVersionMatch(std::string_view valid_versions, int32_t version_original) {
  if (valid_versions.empty()) return true;
  const std::string list = Concat({",", valid_versions, ","});
  return list.find(Concat({",", std::to_string(version_original), ","})) != std::string::npos;
}

bool SizeMatch(int32_t actual, int32_t expected) {
  // As 32-bit numbers: the difference wraps like the stored sizes do.
  const auto difference =
      static_cast<int32_t>(static_cast<uint32_t>(actual) - static_cast<uint32_t>(expected));
  return difference > -100 && difference < 100;
}

int CheckCodeOf(const CheckInputs& in) {
  int code = kInfoNotDownloaded;
  if (in.info_downloaded) code = kNoOriginalVersion;
  if (code == kNoOriginalVersion && in.version_original > 0) code = kTooEarly;
  // A new stamp, or a re-ask that is due, makes the offer new; a release
  // whose try failed waits for its retry time; the user's own check asks at
  // once.
  if (code == kTooEarly && (in.interactive || (!in.retry_pending && (in.info_stamp != in.original_stamp ||
                                                                     (in.re_ask_due && in.re_ask_due())))))
    code = kNotHigher;
  if (code == kNotHigher && in.version_new > in.version_original) code = kVersionMismatch;
  if (code == kVersionMismatch && in.valid_version_match && in.valid_version_match()) code = kSizeMismatch;
  if (code == kSizeMismatch && in.rollout) {
    const RolloutVerdict verdict = in.rollout();
    if (verdict == RolloutVerdict::kHalted) return kHalted;
    if (verdict == RolloutVerdict::kNotYet) return kNotInRollout;
  }
  if (code == kSizeMismatch && in.size_match && in.size_match()) code = kCheckOk;
  return code;
}

std::string CheckReasonText(int code) { return SUB::Item(kReasons, code); }

std::string CheckPromptText(std::string_view s22, std::string_view s23, std::string_view s24,
                            std::string_view source, bool test_mode, std::string_view program_name) {
  const bool local = source.size() < 2 || source[1] == ':';
  std::string text = std::string(s22) + (local ? "" : std::string(s23)) + std::string(s24);
  if (test_mode) text += kTestModeNote;
  return ReplaceStr(text, "PROG_NAME", program_name);
}

HostRegistration ParseWmMsg(std::string_view value) {
  const std::string list = Concat({":", value, ":"});
  return {SUB::ItemInt(list, 0, 0), SUB::ItemInt(list, 1, 0)};
}
