// Waits that keep the program's windows alive: long operations on the GUI
// thread dispatch the thread's window messages while they work or wait.
// Window procedures are re-entered from inside these calls.
#pragma once

#include <cstdint>
#include <functional>

// Dispatches every message waiting in the thread's queue and returns without
// sleeping. A quit message ends the pass and is posted again, so that it
// still reaches the program's message loop.
void PumpPendingMessages();

// Dispatches the waiting messages, then sleeps `ms` milliseconds.
void YieldX(uint32_t ms);

// Waits `ms` milliseconds while dispatching messages every `interval`
// milliseconds (0: a tenth of the wait, from 1 to 25). The queue is
// dispatched at least once, even for a wait of 0.
void WaitPumping(uint32_t interval, int64_t ms);

// Waits until the kernel object `handle` (a HANDLE: a process, an event) is
// signalled or `ms` milliseconds have passed (a negative `ms`: no limit),
// dispatching window messages as they arrive. The wait ends as soon as the
// object is signalled, not on the next round of a fixed interval. True when
// the object was signalled.
bool WaitPumpingFor(void* handle, int64_t ms);

// Waits until `done` is true or `ms` milliseconds have passed, dispatching
// messages meanwhile, for a condition that no kernel object signals: it is
// tested at once and then every `poll` milliseconds, so the wait ends within
// one poll of the condition coming true. True when it did.
bool WaitPumpingUntil(const std::function<bool()>& done, int64_t ms, uint32_t poll);
