// The process analyser: finds a running program by the path of its
// executable, reaches its main window, ends it and waits for its end. The
// agent stops the installed program with it before an update; the start-up
// code posts its private messages to a running agent copy with it.
//
// A path matches a process by its full path, by its file name (unless full
// paths only count) or by the short form of both (process_match.h); paths
// may stand in quotes with blanks around them. Of several matching
// processes, the one listed last by the system is taken.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// wParam and lParam of the close and quit requests, by which the installed
// program can tell them from any other.
inline constexpr WPARAM kShutDownWParam = 15;
inline constexpr LPARAM kShutDownLParam = 255;

// True when a process matches `path`.
bool IsProcessRunning(const std::string& path);

// The time a program that was just asked to close gets to act on it before
// the wait for its end looks for it (part of the agent's pacing).
inline constexpr uint32_t kCloseGraceMs = 1000;

// Waits while a process matching `path` runs, dispatching the thread's
// window messages; it is looked for after `grace_ms` (0 when the agent's
// publisher chose no pauses), and the wait returns at once when none runs,
// else as soon as it has ended (it is waited on, tested at least once a
// second). With `limit_ms` above 0 it returns once that many milliseconds
// have passed, whether the process ended or not; with 0 it waits as long as
// the process runs.
void WaitForProcessEnd(const std::string& path, int64_t limit_ms, uint32_t grace_ms = kCloseGraceMs);

// The main window of a process matching `path`, as TAnalizer chooses it;
// NULL when no process matches or it has no window that scores.
HWND FindProcessWindow(const std::string& path, bool full_path_only);

// Posts the message to that window; true when a window was found and the
// message posted.
bool PostToProcessWindow(const std::string& path, bool full_path_only, UINT message, WPARAM wparam,
                         LPARAM lparam);

// WM_CLOSE or WM_QUIT with kShutDownWParam and kShutDownLParam to the program
// at exactly `path`.
bool CloseProcessWindow(const std::string& path);
bool QuitProcessWindow(const std::string& path);

// Terminates the program at exactly `path` with exit code 0 and writes the
// trace line "PID=" id "\t   Exists=" TRUE|FALSE "\t  >" path "<"; true
// when it was terminated.
bool TerminateProcessByPath(const std::string& path);
