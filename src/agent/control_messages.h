// The plain agent's side of the private messages: the switches it was
// started with ("/STOP=", "/WM_MSG=", "/TEST=") go to the running X_ copy as
// messages 1123, 1124 and 1125.
#pragma once

#include <string>

class TGFileInfo;

// "HandleParamOK": forwards the switches to the window of the process that
// runs the X path; true when any was forwarded. A missing X path skips them.
bool HandleParamOK(const std::string& own_path, const std::string& command_tail, bool x_running_at_start);
