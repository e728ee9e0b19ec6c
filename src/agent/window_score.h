// Which of a process's top-level windows is its main window. Pure: the Win32
// layer describes the collected windows as values, the host tests as tables.
//
// A window scores (number of collected windows whose root owner it is) * 4,
// + 2 when it has a title, + 1 when it is visible; so a hidden main window
// that owns two dialogs (8, 10 with a title) comes before a visible titled
// window that owns nothing (3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The most windows of one process that a search looks at; further windows
// are ignored, as if they did not exist.
inline constexpr std::size_t kMaxAnalysedWindows = 2001;

struct WindowFacts {
  uintptr_t window = 0;      // the window's handle value
  uintptr_t root_owner = 0;  // the top of its owner chain; 0 for a window without owner
  bool titled = false;
  bool visible = false;
};

// The top of a window's owner chain as `owner_of` (0: no owner) describes
// it; 0 for a window without owner. A chain that does not end within
// kMaxAnalysedWindows links (owners set in a loop) has no root owner.
uintptr_t RootOwner(uintptr_t window, const std::function<uintptr_t(uintptr_t)>& owner_of);

// The score of each of the first kMaxAnalysedWindows windows, in their order.
std::vector<unsigned> WindowWeights(std::span<const WindowFacts> windows);

// The index of the window with the greatest score, the first of equal
// scores; none when there are no windows or every score is 0.
std::optional<std::size_t> ChooseMainWindow(std::span<const WindowFacts> windows);
