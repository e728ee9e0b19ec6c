// Collecting and describing a process's top-level windows.
#include "agent/window_analizer.h"

#include <cstdint>

#include "agent/window_score.h"

namespace {

uintptr_t HandleValue(HWND window) { return reinterpret_cast<uintptr_t>(window); }

uintptr_t OwnerOf(uintptr_t window) {
  return HandleValue(::GetWindow(reinterpret_cast<HWND>(window), GW_OWNER));
}

// Only whether there is a title matters. GetWindowTextA reads the title of
// another process's window without sending it a message, so a hung program
// cannot hold the search.
bool HasTitle(HWND window) {
  char title[1024] = {};
  return ::GetWindowTextA(window, title, sizeof title) > 0;
}

}  // namespace

BOOL CALLBACK TAnalizer::Collect(HWND window, LPARAM analizer) {
  TAnalizer& self = *reinterpret_cast<TAnalizer*>(analizer);
  DWORD owner_process = 0;
  ::GetWindowThreadProcessId(window, &owner_process);
  if (owner_process == self.process_id_) self.windows_.push_back(window);
  return self.windows_.size() < kMaxAnalysedWindows;
}

HWND TAnalizer::MainWindow() {
  windows_.clear();
  if (process_id_ == 0) return nullptr;
  ::EnumWindows(Collect, reinterpret_cast<LPARAM>(this));
  std::vector<WindowFacts> facts;
  facts.reserve(windows_.size());
  for (HWND window : windows_)
    facts.push_back({HandleValue(window), RootOwner(HandleValue(window), OwnerOf), HasTitle(window),
                     ::IsWindowVisible(window) != FALSE});
  const std::optional<std::size_t> chosen = ChooseMainWindow(facts);
  return chosen ? windows_[*chosen] : nullptr;
}
