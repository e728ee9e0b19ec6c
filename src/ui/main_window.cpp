// The main window and the message loop of the process.
#include "ui/main_window.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/download_abort.h"
#include "ui/message_box.h"
#include "util/agent_log.h"
#include "util/autoplay.h"
#include "util/system_info.h"
#include "util/trace.h"

namespace {

constexpr int kWidth = 492;
constexpr int kHeight = 110;
constexpr int kBusySteps = 5;
// The bars are drawn at most this often. A progress control repaints itself
// at once on every change; a download steps the bar once per 8 KB, and
// drawing each step cost more than the download itself. The timer of that id
// draws what the last steps left undrawn.
constexpr DWORD kDrawIntervalMs = 40;
constexpr UINT_PTR kDrawTimerId = 2;

bool IsRightToLeft(int charset) { return charset == 177 || charset == 178; }

}  // namespace

MainWindow::MainWindow(MainWindowSettings settings)
    : settings_(std::move(settings)), instance_(::GetModuleHandleA(nullptr)) {}

MainWindow::~MainWindow() {
  // The progress object resets the bars on its way out: the window must
  // still be there for that.
  progress_.reset();
  if (window_) ::DestroyWindow(window_);
  if (registered_) ::UnregisterClassA(settings_.class_name.c_str(), instance_);
}

// Runs from WM_CREATE, before CreateWindowExA in Run returns, so window_ is set here first. The
// right-to-left layout moves the label from 70 to 122 and the busy bar from 416 to 70, so the
// label (122 + 340 = 462) still ends where the main bar does (70 + 392 = 462).
void MainWindow::CreateChildren(HWND window) {
  const bool rtl = IsRightToLeft(settings_.charset);
  window_ = window;
  label_ = ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, rtl ? 122 : 70, 20, 340, 18, window,
                             nullptr, instance_, nullptr);
  main_bar_ = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 70, 38, 392, 13, window,
                                nullptr, instance_, nullptr);
  // No WS_VISIBLE: the busy bar stays hidden until ShowBusyBar.
  busy_bar_ = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, rtl ? 70 : 416, 20, 46, 13, window, nullptr,
                                instance_, nullptr);
  ::SetTimer(window, kMainTimerId, kMainTimerMs, nullptr);
  // The label keeps using this font, so it is held in a member for the window's life.
  creation_font_.Reset(::CreateFontA(-11, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
  ::SendMessageA(label_, WM_SETFONT, reinterpret_cast<WPARAM>(creation_font_.Get()), FALSE);
}

void MainWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window_, &paint);
  RECT client;
  ::GetClientRect(window_, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  // Handle returns 0 after painting, so DefWindowProcA never paints over the face colour and icon.
  if (HICON icon = ::LoadIconA(instance_, "MainIcon")) ::DrawIcon(dc, 18, 20, icon);
  ::EndPaint(window_, &paint);
}

// WM_NCCREATE brings the `this` passed to CreateWindowExA, and it is kept in GWLP_USERDATA. Any
// message that arrives before it finds no pointer and goes to DefWindowProcA.
LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  return self->Handle(window, message, wparam, lparam);
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      CreateChildren(window);
      break;
    case WM_DESTROY:
      Trace("- wm_Destroy -");
      DestroyMainWindow();
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the window's last message. With the handles cleared, Show, ShowBusyBar,
      // KillTimer, SetProgressLabel and the destructor's DestroyWindow do nothing.
      window_ = label_ = main_bar_ = busy_bar_ = nullptr;
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CLOSE:
      // A close request first stops a running download (CloseMainWindow).
      if (!CloseMainWindow()) return 0;
      break;
    case WM_QUIT:
      // GetMessageA returns 0 for WM_QUIT without dispatching it, so this case runs only when the
      // message is sent to the window directly.
      Trace("- wm_Quit -");
      DestroyMainWindow();
      break;
    case WM_TIMER:
      // Any id but the draw timer's counts as a run tick, including the tick posted with
      // kMainTimerId.
      if (wparam == kDrawTimerId)
        DrawSteps();
      else if (settings_.on_timer)
        settings_.on_timer();
      break;
    default:
      if (settings_.on_private_message) {
        LRESULT result = 0;
        if (settings_.on_private_message(message, wparam, lparam, result)) return result;
      }
      // The comparison with zero keeps message 0 from matching when AutoPlayCancelMessage yields
      // 0. Returning 1 cancels AutoPlay.
      if (message != 0 && message == AutoPlayCancelMessage()) return 1;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

void MainWindow::Run() {
  loop_end_ = false;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);

  WNDCLASSA window_class{};
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance_;
  window_class.hIcon = ::LoadIconA(instance_, "MainIcon");
  window_class.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = settings_.class_name.c_str();
  // A failed registration is not treated as an error here. registered_ tells the destructor
  // whether to unregister the class.
  registered_ = ::RegisterClassA(&window_class) != 0;

  const WindowOrigin at = CenterInWorkArea(kWidth, kHeight);
  const HWND window = ::CreateWindowExA(0, settings_.class_name.c_str(), settings_.title.c_str(),
                                        WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, at.x, at.y, kWidth,
                                        kHeight, nullptr, nullptr, instance_, this);
  SetMsgBoxFont(settings_.font_name, settings_.font_size, settings_.charset);
  if (window) {
    ::ShowWindow(window, SW_HIDE);
    // A posted tick with the timer's id: the window procedure takes it for
    // the timer's own.
    if (settings_.first_tick_at_once) ::PostMessageA(window, WM_TIMER, kMainTimerId, 0);
    MSG message;
    // loop_end_ is checked before each GetMessageA. After DestroyMainWindow, the loop ends without
    // fetching its own quit message, which stays queued.
    while (!loop_end_ && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  KillTimer();
}

void MainWindow::Show(bool visible) {
  if (!window_) return;
  ::ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
  if (visible) ::UpdateWindow(window_);
}

void MainWindow::ShowBusyBar() {
  if (busy_bar_) ::ShowWindow(busy_bar_, SW_SHOW);
}

void MainWindow::KillTimer() {
  if (window_) ::KillTimer(window_, kMainTimerId);
}

void MainWindow::DestroyMainWindow() {
  WriteAgentLog(".. DestroyMainWindow() - Start");
  // on_destroy runs before the quit is posted. The posted WM_QUIT also ends an outer loop, such as
  // a message box's, which reposts it.
  if (settings_.on_destroy) settings_.on_destroy();
  ::PostQuitMessage(0);
  loop_end_ = true;
  WriteAgentLog(".. DestroyMainWindow() - End");
}

void MainWindow::SetProgressLabel(const std::string& text, const std::string& face, int charset, int size) {
  if (!label_) return;
  const bool rtl = IsRightToLeft(charset);
  ::SetWindowLongPtrA(label_, GWL_EXSTYLE, rtl ? WS_EX_RTLREADING : 0);
  ::SetWindowLongPtrA(label_, GWL_STYLE, WS_CHILD | WS_VISIBLE | (rtl ? SS_RIGHT : 0));
  // charset & 0xFF: CreateFontA takes the charset as a byte.
  FontHandle font(::CreateFontA(-PointsToPixels(size), 0, 0, 0, 0, FALSE, FALSE, FALSE,
                                static_cast<DWORD>(charset & 0xFF), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str()));
  ::SendMessageA(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  ::SetWindowTextA(label_, text.c_str());
  // The label uses the new font now; the old one may go.
  label_font_ = std::move(font);
}

void MainWindow::MainProgressCallback(int event, int maximum, int position, int step) {
  if (event == 0) {
    // Drops a pending draw, because the reset positions are sent to the bars directly below.
    StopDrawTimer();
    // The 32-bit range: a download of more than 65,535 steps (512 MB in 8 KB
    // chunks) would wrap the 16-bit one.
    main_maximum_ = std::max(maximum, 0);
    // A negative maximum becomes 0. A position outside the range is clamped, so maximum 10 and
    // position 15 give 10.
    main_position_ = std::clamp(position, 0, main_maximum_);
    main_step_ = step;
    ::SendMessageA(main_bar_, PBM_SETRANGE32, 0, main_maximum_);
    ::SendMessageA(main_bar_, PBM_SETPOS, static_cast<WPARAM>(main_position_), 0);
    ::SendMessageA(main_bar_, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
    ::SendMessageA(busy_bar_, PBM_SETRANGE, 0, MAKELPARAM(0, kBusySteps));
    ::SendMessageA(busy_bar_, PBM_SETPOS, 0, 0);
    ::SendMessageA(busy_bar_, PBM_SETSTEP, 1, 0);
    // Restarting the draw clock makes the first steps after a reset wait up to 40 ms.
    last_draw_ = ::GetTickCount();
  } else if (event == 1) {
    // What PBM_STEPIT does: a step past the end goes on from the start.
    main_position_ += main_step_;
    if (main_position_ > main_maximum_ || main_position_ < 0)
      main_position_ = main_maximum_ > 0 && main_position_ > 0 ? main_position_ % main_maximum_ : 0;
    // The busy bar cycles 1…5 and then 0: six positions in the range 0..kBusySteps.
    if (++busy_position_ > kBusySteps) busy_position_ = 0;
    // Unsigned subtraction stays correct when GetTickCount wraps.
    if (::GetTickCount() - last_draw_ >= kDrawIntervalMs) {
      DrawSteps();
    } else if (!draw_timer_ && window_) {
      // draw_timer_ stops the timer from being re-armed on every step. If SetTimer fails, the next
      // step tries again.
      draw_timer_ = ::SetTimer(window_, kDrawTimerId, kDrawIntervalMs, nullptr) != 0;
    }
  }
}

void MainWindow::DrawSteps() {
  // The timer's only job is this draw, so it stops whenever the bars are brought up to date.
  StopDrawTimer();
  ::SendMessageA(main_bar_, PBM_SETPOS, static_cast<WPARAM>(main_position_), 0);
  ::SendMessageA(busy_bar_, PBM_SETPOS, static_cast<WPARAM>(busy_position_), 0);
  last_draw_ = ::GetTickCount();
}

void MainWindow::StopDrawTimer() {
  // draw_timer_ is set only when window_ existed, so window_ is valid here.
  if (draw_timer_) ::KillTimer(window_, kDrawTimerId);
  draw_timer_ = false;
}

TProgBar& MainWindow::Progress() {
  // The callback captures this, which is why the destructor resets progress_ before the window
  // goes. The second int and the string are ignored.
  if (!progress_)
    progress_ = std::make_unique<TProgBar>(
        [this](int event, int, int maximum, int position, int step, const std::string&) {
          MainProgressCallback(event, maximum, position, step);
        });
  return *progress_;
}
