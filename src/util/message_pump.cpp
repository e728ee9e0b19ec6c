// Win32 message pumping for the waits of the GUI thread.
#include "util/message_pump.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "util/system_text.h"

namespace {

// Dispatches the queue; false when the pass ended at a quit message, which
// then waits in the queue again.
bool DispatchQueue() {
  MSG message{};
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Swallowing it here would keep the program's own loop running forever.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return true;
}

}  // namespace

void PumpPendingMessages() { DispatchQueue(); }

void YieldX(uint32_t ms) {
  DispatchQueue();
  ::Sleep(ms);
}

void WaitPumping(uint32_t interval, int64_t ms) {
  if (interval == 0) interval = static_cast<uint32_t>(std::clamp<int64_t>(ms / 10, 1, 25));
  const int64_t deadline = MsClock() + ms;
  do {
    YieldX(interval);
  } while (MsClock() < deadline);
}

bool WaitPumpingFor(void* handle, int64_t ms) {
  const int64_t deadline = ms < 0 ? 0 : MsClock() + ms;
  bool quit_waiting = false;
  for (;;) {
    const int64_t left = ms < 0 ? -1 : std::max<int64_t>(deadline - MsClock(), 0);
    const DWORD timeout = left < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
    // A quit message that waits in the queue for the program's loop would
    // wake a message wait at once, again and again: while one waits, only
    // the object is waited for, in short rounds that still let messages run.
    const DWORD woke =
        quit_waiting ? ::WaitForSingleObject(handle, std::min<DWORD>(timeout, 25))
                     : ::MsgWaitForMultipleObjectsEx(1, &handle, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_FAILED) return false;
    quit_waiting = !DispatchQueue();
    if (ms >= 0 && MsClock() >= deadline) return ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  }
}

bool WaitPumpingUntil(const std::function<bool()>& done, int64_t ms, uint32_t poll) {
  const int64_t deadline = MsClock() + ms;
  for (;;) {
    if (done()) return true;
    if (MsClock() >= deadline) return false;
    YieldX(poll);
  }
}
