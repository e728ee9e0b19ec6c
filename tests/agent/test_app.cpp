// The test application: a small GUI program that the process analyser's
// tests search for and stop, and that the agent's tests install and update
// as "the application". It appends what happens to it to its log, one line
// each:
//   started                  its windows are up
//   version TEXT             the version it reports
//   WM_CLOSE W L WINDOW      a close request (W, L: wParam, lParam in decimal)
//   WM_QUIT W L WINDOW       a quit message reached its loop
//   MESSAGE N W L WINDOW     a private message (WM_USER to 0xBFFF)
//   ended                    it ends by itself after a close or quit
// WINDOW names the window the message was sent to: main, dialog1, dialog2,
// plain, or none for the thread. A terminated process writes nothing more.
//
// Options (any order; values may hold blanks):
//   /Log=PATH         the log file; without it, its own path + ".log"
//   /Windows=LIST     its top-level windows, a comma-separated list of
//                       owner  a hidden main window titled "Test App" that
//                              owns two visible titled dialog windows
//                       plain  a visible window titled "Test App Window"
//                              that owns nothing
//                       none   no window at all: only its termination ends it
//                     (default: plain)
//   /IgnoreClose      logs close requests and keeps running
//   /Version=TEXT     the version it reports (default: the one it was built
//                     with, TEST_APP_VERSION)
#include <windows.h>

#include <string>
#include <utility>

#include "util/command_line.h"
#include "util/string_ops.h"

#ifndef TEST_APP_VERSION
#define TEST_APP_VERSION "0"
#endif

namespace {

constexpr const char* kClassName = "DunvexTestApp";

struct App {
  std::string log;
  bool ignore_close = false;
  bool closing = false;
  HWND main = nullptr;
  HWND dialogs[2] = {nullptr, nullptr};
  HWND plain = nullptr;

  void Log(const std::string& line) const {
    const HANDLE file = ::CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
  }

  std::string NameOf(HWND window) const {
    if (window == nullptr) return "none";
    if (window == main) return "main";
    if (window == dialogs[0]) return "dialog1";
    if (window == dialogs[1]) return "dialog2";
    if (window == plain) return "plain";
    return "other";
  }

  void LogMessage(const std::string& what, HWND window, WPARAM wparam, LPARAM lparam) const {
    Log(what + " " + std::to_string(wparam) + " " + std::to_string(lparam) + " " + NameOf(window));
  }

  void Close() {
    closing = true;
    // The main window takes its dialogs with it.
    for (HWND* window : {&plain, &main})
      if (*window) ::DestroyWindow(std::exchange(*window, nullptr));
    ::PostQuitMessage(0);
  }
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* app = reinterpret_cast<App*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (app && message == WM_CLOSE) {
    app->LogMessage("WM_CLOSE", window, wparam, lparam);
    if (!app->ignore_close) app->Close();
    return 0;
  }
  if (app && message >= WM_USER && message < 0xC000)
    app->LogMessage("MESSAGE " + std::to_string(message), window, wparam, lparam);
  return ::DefWindowProcA(window, message, wparam, lparam);
}

HWND Create(App& app, const char* title, HWND owner, DWORD style, int x) {
  return ::CreateWindowExA(0, kClassName, title, style, x, 100, 240, 120, owner, nullptr,
                           ::GetModuleHandleA(nullptr), &app);
}

std::string OwnPath() {
  char path[MAX_PATH + 1] = {};
  return std::string(path, ::GetModuleFileNameA(nullptr, path, MAX_PATH));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::string own = OwnPath();
  const std::string tail = CommandLineTail(::GetCommandLineA(), own);
  App app;
  app.log = SwitchValue(tail, "/Log=", own + ".log");
  app.ignore_close = HasSwitch(tail, "/IgnoreClose");
  const std::string windows = "," + UpperCaseAscii(SwitchValue(tail, "/Windows=", "plain")) + ",";

  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  ::RegisterClassA(&window_class);
  if (Pos(",OWNER,", windows) != 0) {
    app.main = Create(app, "Test App", nullptr, WS_OVERLAPPEDWINDOW, 0);
    app.dialogs[0] = Create(app, "Test App Dialog 1", app.main, WS_POPUP | WS_CAPTION | WS_VISIBLE, 250);
    app.dialogs[1] = Create(app, "Test App Dialog 2", app.main, WS_POPUP | WS_CAPTION | WS_VISIBLE, 500);
  }
  if (Pos(",PLAIN,", windows) != 0)
    app.plain = Create(app, "Test App Window", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 750);

  app.Log("started");
  app.Log("version " + SwitchValue(tail, "/Version=", TEST_APP_VERSION));
  MSG message{};
  int got = 0;
  while ((got = ::GetMessageA(&message, nullptr, 0, 0)) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  // The quit message of its own close is not news; one sent from outside is.
  if (got == 0 && !app.closing) app.LogMessage("WM_QUIT", message.hwnd, message.wParam, message.lParam);
  app.Log("ended");
  return 0;
}
