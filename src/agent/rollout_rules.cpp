// Rollouts and halts of releases.
#include "agent/rollout_rules.h"

#include <algorithm>

namespace {

constexpr int64_t kWholePercent = 100;
// A share shown to a tenth of a percent.
constexpr uint64_t kPerMille = 1000;

}  // namespace

bool RolloutLimits(const Rollout& rollout) { return rollout.percent < kWholePercent || rollout.days > 0; }

uint64_t RolloutReach(const Rollout& rollout, int64_t now_utc) {
  const auto percent = static_cast<uint64_t>(std::clamp<int64_t>(rollout.percent, 0, kWholePercent));
  const uint64_t share = percent * kWholeShare / kWholePercent;
  // Days without a start (a file written by hand) spread nothing.
  if (rollout.days <= 0 || rollout.start == 0) return share;
  const int64_t span = std::min(rollout.days, kMaxRolloutDays) * kSecondsPerDay;
  int64_t elapsed = 0;
  // A start far from any clock (a hostile file) must not overflow.
  if (__builtin_sub_overflow(now_utc, rollout.start, &elapsed)) elapsed = rollout.start < 0 ? span : 0;
  elapsed = std::clamp<int64_t>(elapsed, 0, span);
  // share <= 2^32 and elapsed < 2^29: the product fits in 64 bits.
  return share * static_cast<uint64_t>(elapsed) / static_cast<uint64_t>(span);
}

bool RolloutNeedsNumber(const Rollout& rollout, bool interactive) {
  return rollout.halted <= 0 && !interactive && RolloutLimits(rollout);
}

RolloutVerdict DecideRollout(const Rollout& rollout, int64_t now_utc, bool interactive, uint32_t number) {
  if (rollout.halted > 0) return RolloutVerdict::kHalted;
  if (!RolloutNeedsNumber(rollout, interactive)) return RolloutVerdict::kTaken;
  return number < RolloutReach(rollout, now_utc) ? RolloutVerdict::kTaken : RolloutVerdict::kNotYet;
}

std::string ShareText(uint64_t share) {
  // In 32-bit steps: a share in parts of 2^16 times 1000 still fits.
  constexpr uint32_t kHalf = 1u << 15;
  const auto part = static_cast<uint32_t>(std::min(share, kWholeShare) >> 16);
  const uint32_t per_mille = (part * static_cast<uint32_t>(kPerMille) + kHalf) >> 16;
  return std::to_string(per_mille / 10) + "." + std::to_string(per_mille % 10) + "%";
}
