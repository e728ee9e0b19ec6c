// Scoring of a process's top-level windows.
#include "agent/window_score.h"

#include <algorithm>

uintptr_t RootOwner(uintptr_t window, const std::function<uintptr_t(uintptr_t)>& owner_of) {
  uintptr_t root = 0;
  // `root` starts at 0, so a window whose owner is 0 has root owner 0.
  uintptr_t owner = owner_of(window);
  // For the chain 3 owned by 2, owned by 1: root becomes 2, then 1, and owner_of(1) returning 0
  // ends the loop with 1.
  for (std::size_t links = 0; owner != 0; ++links) {
    // Windows forbids owner loops, but another program's windows are not
    // ours to trust: a loop must not hold the search.
    if (links == kMaxAnalysedWindows) return 0;
    root = owner;
    owner = owner_of(owner);
  }
  return root;
}

std::vector<unsigned> WindowWeights(std::span<const WindowFacts> windows) {
  // Windows past the limit are cut before scoring, so they neither score nor add to an owner's
  // count.
  const std::span<const WindowFacts> kept = windows.first(std::min(windows.size(), kMaxAnalysedWindows));
  std::vector<unsigned> weights(kept.size(), 0);
  for (const WindowFacts& owned : kept) {
    // Each owned window adds one to every kept window whose handle is its root owner; a root owner
    // outside the list gains nothing.
    if (owned.root_owner == 0) continue;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i].window == owned.root_owner) ++weights[i];
  }
  for (std::size_t i = 0; i < kept.size(); ++i)
    weights[i] = (weights[i] << 2) + (kept[i].titled ? 2u : 0u) + (kept[i].visible ? 1u : 0u);
  return weights;
}

std::optional<std::size_t> ChooseMainWindow(std::span<const WindowFacts> windows) {
  const std::vector<unsigned> weights = WindowWeights(windows);
  std::optional<std::size_t> chosen;
  // Starting at 0 with a strict comparison means a score of 0 is never chosen and ties keep the
  // earlier index.
  unsigned best = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] > best) {
      best = weights[i];
      chosen = i;
    }
  }
  return chosen;
}
