// Host notifications.
#include "agent/host_listener.h"

void HostListener::PostHostMessage(WPARAM code, LPARAM value) const {
  // Silent until both window and message are nonzero. PostMessageA queues the message without
  // waiting for the listener.
  if (window_ && message_) ::PostMessageA(window_, message_, code, value);
}
