// The listener of the agent: a program that registered a window and a message
// number with the running agent (message 1124) hears about its steps through
// host notifications (codes 40 to 43, 50 and 51). Nothing is posted while no
// listener is registered; a later registration replaces the earlier one.
#pragma once

#include <windows.h>

class HostListener {
 public:
  // A window or message of 0 ends the notifications.
  void Register(HWND window, UINT message) {
    window_ = window;
    message_ = message;
  }
  // "PostHostMessage": posts the registered message with the code and value.
  void PostHostMessage(WPARAM code, LPARAM value) const;

 private:
  HWND window_ = nullptr;
  UINT message_ = 0;
};
