// Scoring of a process's top-level windows as tables of window descriptions.
#include "agent/window_score.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

// The arguments are, in order, the handle, the root owner, titled and visible.
WindowFacts Window(uintptr_t window, uintptr_t root_owner, bool titled, bool visible) {
  return {window, root_owner, titled, visible};
}

struct Case {
  const char* what;
  std::vector<WindowFacts> windows;
  std::vector<unsigned> weights;
  std::optional<std::size_t> chosen;
};

TEST(WindowScoreTest, Table) {
  // Each case gives the windows, the weights expected from WindowWeights and the index expected
  // from ChooseMainWindow.
  const Case cases[] = {
      {"hidden titled main window owning two dialogs, then a visible titled window",
       {Window(1, 0, true, false), Window(2, 1, true, true), Window(3, 1, true, true),
        Window(4, 0, true, true)},
       {10, 3, 3, 3},
       0},
      {"the same listed the other way round, main window untitled",
       {Window(4, 0, true, true), Window(2, 1, true, true), Window(3, 1, true, true),
        Window(1, 0, false, false)},
       {3, 3, 3, 8},
       3},
      {"a chain: the root owner counts every window below it",
       {Window(3, 1, false, true), Window(2, 1, false, true), Window(1, 0, false, false)},
       {1, 1, 8},
       2},
      {"an owner outside the collected windows gives nothing",
       {Window(2, 99, true, false), Window(3, 0, false, true)},
       {2, 1},
       0},
      {"the first of equal weights", {Window(7, 0, true, true), Window(8, 0, true, true)}, {3, 3}, 0},
      {"visible untitled before hidden untitled",
       {Window(7, 0, false, false), Window(8, 0, false, true)},
       {0, 1},
       1},
      {"weight 0 is never chosen",
       {Window(7, 0, false, false), Window(8, 0, false, false)},
       {0, 0},
       std::nullopt},
      {"no windows", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both functions are checked on the same table, and the message names the failing case.
    EXPECT_EQ(WindowWeights(c.windows), c.weights) << c.what;
    EXPECT_EQ(ChooseMainWindow(c.windows), c.chosen) << c.what;
  }
}

TEST(WindowScoreTest, WindowsBeyondTheLimitDoNotExist) {
  // Hidden untitled windows fill the limit; window 1 owns the last of them
  // and every window beyond it.
  std::vector<WindowFacts> windows(kMaxAnalysedWindows + 5);
  // Handles run from 1, so handle 1 is the window at index 0.
  for (std::size_t i = 0; i < windows.size(); ++i) windows[i].window = i + 1;
  // The last window, titled, visible and without owner, lies past the limit; the 3 it would score
  // never counts.
  windows.back() = Window(windows.size(), 0, true, true);
  // Windows from index kMaxAnalysedWindows - 1 to the one before the last are owned by window 1;
  // only the first of them is within the limit, so window 1 scores 1 * 4 = 4.
  for (std::size_t i = kMaxAnalysedWindows - 1; i + 1 < windows.size(); ++i) windows[i].root_owner = 1;

  const std::vector<unsigned> weights = WindowWeights(windows);
  ASSERT_EQ(weights.size(), kMaxAnalysedWindows);
  EXPECT_EQ(weights[0], 4u) << "only the owned window within the limit counts";
  EXPECT_EQ(ChooseMainWindow(windows), 0u);

  // With that ownership gone every kept window is hidden, untitled and owns nothing, so every
  // score is 0.
  windows[kMaxAnalysedWindows - 1].root_owner = 0;
  EXPECT_EQ(ChooseMainWindow(windows), std::nullopt) << "the titled visible window lies beyond the limit";
  // Visible, that window scores 1, the only score above 0.
  windows[kMaxAnalysedWindows - 1].visible = true;
  EXPECT_EQ(ChooseMainWindow(windows), kMaxAnalysedWindows - 1);
}

TEST(WindowScoreTest, RootOwnerFollowsTheChainAndGivesUpOnALoop) {
  // 3, 2 and 1 form a chain, 5 and 6 own each other, and 7 owns itself.
  const std::map<uintptr_t, uintptr_t> owners = {{3, 2}, {2, 1}, {5, 6}, {6, 5}, {7, 7}};
  const auto owner_of = [&owners](uintptr_t window) {
    const auto found = owners.find(window);
    return found == owners.end() ? uintptr_t{0} : found->second;
  };
  EXPECT_EQ(RootOwner(3, owner_of), 1u);
  EXPECT_EQ(RootOwner(2, owner_of), 1u);
  EXPECT_EQ(RootOwner(1, owner_of), 0u);
  // Neither loop ever reaches an owner of 0, so the search stops after kMaxAnalysedWindows links
  // and gives 0.
  EXPECT_EQ(RootOwner(5, owner_of), 0u);
  EXPECT_EQ(RootOwner(7, owner_of), 0u);
}

}  // namespace
