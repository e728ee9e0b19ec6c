// The notice window and its own message loop. Like the message box it runs
// on the GUI thread and dispatches every message of the thread, so the
// agent's timer keeps ticking while a notice is open.
#include "ui/notice_window.h"

#include <richedit.h>

#include "ui/rich_label.h"
#include "ui/window_class.h"
#include "util/string_ops.h"
#include "util/system_info.h"
#include "util/win32_handle.h"

namespace {

constexpr char kNoticeClass[] = "DRichEditBox";
constexpr int kStripHeight = 43;  // button strip at the bottom
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 25;
constexpr int kTextLeft = 3;

// One notice at a time.
struct NoticeState {
  std::string address;  // kept until the next notice
  bool done = false;
  HWND window = nullptr;
  HWND text = nullptr;
  HWND button = nullptr;
};

NoticeState g_notice;

// Whether the shell managed does not change the outcome: the notice was given.
void OpenAddress(const std::string& address) { ShellOpen(address, SW_SHOW); }

FontHandle MakeFont(int height, int charset, const std::string& face) {
  return FontHandle(::CreateFontA(height, 0, 0, 0, 0, FALSE, FALSE, FALSE, static_cast<DWORD>(charset),
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                  face.c_str()));
}

bool HasButtonStrip() { return !g_notice.address.empty(); }

void Layout(int cw, int ch) {
  if (g_notice.text != nullptr) {
    const int height = HasButtonStrip() ? ch - kStripHeight : ch;
    ::SetWindowPos(g_notice.text, nullptr, kTextLeft, 0, cw - kTextLeft, height,
                   SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  if (g_notice.button != nullptr) {
    ::SetWindowPos(g_notice.button, nullptr, (cw - kButtonWidth) / 2, ch - 33, kButtonWidth, kButtonHeight,
                   SWP_NOZORDER | SWP_SHOWWINDOW);
  }
}

void Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(window, &paint);
  RECT client{};
  ::GetClientRect(window, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  if (HasButtonStrip()) {
    const RECT line{0, client.bottom - kStripHeight, client.right, client.bottom - kStripHeight + 1};
    const RECT strip{0, client.bottom - kStripHeight + 1, client.right, client.bottom};
    ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_3DDKSHADOW));
    ::FillRect(dc, &strip, ::GetSysColorBrush(COLOR_BTNFACE));
  }
  ::EndPaint(window, &paint);
}

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      Layout(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_COMMAND:
      if (g_notice.button != nullptr && reinterpret_cast<HWND>(lparam) == g_notice.button) {
        OpenAddress(g_notice.address);
        ::PostMessageA(window, WM_CLOSE, 0, 0);
      }
      break;
    case WM_SETFOCUS:
      // Activation gives the focus to the window itself: like a dialog, it
      // hands it on to the button, so that Space and Enter press it again
      // after the user was in another window (or the display's own focus
      // arrived late).
      if (g_notice.button != nullptr) {
        ::SetFocus(g_notice.button);
        return 0;
      }
      break;
    case WM_DESTROY:
      g_notice.done = true;
      return 1;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

// A quit request ends the program's own loop, which waits outside this one:
// it closes the notice and goes back into the queue as it came, to its
// window when it was posted to one.
void CloseForQuit(const MSG& quit) {
  ::DestroyWindow(g_notice.window);
  if (quit.hwnd != nullptr && ::IsWindow(quit.hwnd))
    ::PostMessageA(quit.hwnd, WM_QUIT, quit.wParam, quit.lParam);
  else
    ::PostQuitMessage(static_cast<int>(quit.wParam));
}

// Until the window is gone.
void RunNoticeLoop() {
  g_notice.done = false;
  while (!g_notice.done) {
    MSG msg{};
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      CloseForQuit(msg);
      break;
    }
    if (got == -1) {
      ::DestroyWindow(g_notice.window);
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// True when the window was shown.
bool RunNotice(HWND owner, const std::string& caption, const std::string& button_caption,
               const std::string& body, int width, int height, const std::string& face, int size,
               int charset) {
  KeepRichEditLoaded();

  const FontHandle button_font = MakeFont(-PointsToPixels(size), charset, face);
  // The publisher's notices were written for Verdana; a face chosen on purpose
  // (anything but the default Tahoma) is honoured.
  const std::string text_face = (!face.empty() && face != "Tahoma") ? face : "Verdana";
  const FontHandle text_font = MakeFont(15, charset, text_face);

  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  RegisterShowingClass(kNoticeClass, NoticeProc);

  g_notice.window = nullptr;
  g_notice.text = nullptr;
  g_notice.button = nullptr;
  // An owner that is gone would make the window fail: the notice then shows
  // on its own.
  if (owner != nullptr && !::IsWindow(owner)) owner = nullptr;
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  g_notice.window = ::CreateWindowExA(WS_EX_DLGMODALFRAME, kNoticeClass, caption.c_str(),
                                      WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, x, y, width,
                                      height, owner, nullptr, instance, nullptr);
  if (g_notice.window != nullptr) {
    RECT client{};
    ::GetClientRect(g_notice.window, &client);
    const int text_height = HasButtonStrip() ? client.bottom - kStripHeight : client.bottom;
    g_notice.text = ::CreateWindowExA(
        0, "RICHEDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_WANTRETURN,
        kTextLeft, 0, client.right - kTextLeft, text_height, g_notice.window, nullptr, instance, nullptr);
    ::SendMessageA(g_notice.text, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    ::SendMessageA(g_notice.text, WM_SETFONT, reinterpret_cast<WPARAM>(text_font.Get()), FALSE);
    ::SendMessageA(g_notice.text, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(::GetSysColor(COLOR_WINDOW)));
    // RichEdit keeps 32,767 characters unless told otherwise, and the limit
    // cuts text that is set as well as typed.
    ::SendMessageA(g_notice.text, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(body.size() + 1));
    ::SendMessageA(g_notice.text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(body.c_str()));

    if (HasButtonStrip()) {
      g_notice.button =
          ::CreateWindowExA(0, "Button", button_caption.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                            (client.right - kButtonWidth) / 2, client.bottom - 33, kButtonWidth,
                            kButtonHeight, g_notice.window, nullptr, instance, nullptr);
      ::SendMessageA(g_notice.button, WM_SETFONT, reinterpret_cast<WPARAM>(button_font.Get()), TRUE);
      ::SetFocus(g_notice.button);
      ::SetActiveWindow(g_notice.button);
      ::SendMessageA(g_notice.button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }

    RunNoticeLoop();
  }
  const bool shown = g_notice.window != nullptr;
  ::UnregisterClassA(kNoticeClass, instance);
  g_notice.window = g_notice.text = g_notice.button = nullptr;
  return shown;
}

}  // namespace

bool ShowNotice(HWND owner, const std::string& caption, const std::string& button_caption,
                const std::string& body, const std::string& address, int width, int height,
                const std::string& face, int size, int charset) {
  g_notice.address = Trim(address);
  if (body.empty()) {
    if (g_notice.address.empty()) return false;
    OpenAddress(g_notice.address);
    return true;
  }
  return RunNotice(owner, caption, button_caption, body, width, height, face, size, charset);
}
