// The main window under Wine: class, size and centring, the layout for left-
// to-right and right-to-left charsets, the timer, the two-step close, the
// private messages and the AutoPlay answer.
#include "ui/main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "ui/download_abort.h"
#include "util/autoplay.h"

namespace {

RECT ClientRectOf(HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void CALLBACK EndStuckRun(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(1); }

// Runs the main window; `checks` runs on its first timer tick.
void RunWithFirstTick(MainWindowSettings settings, const std::function<void(MainWindow&)>& checks,
                      int* destroyed) {
  int ticks = 0;
  MainWindow* window = nullptr;
  settings.on_timer = [&] {
    if (++ticks == 1) checks(*window);
  };
  settings.on_destroy = [destroyed] { ++*destroyed; };
  MainWindow main_window(settings);
  window = &main_window;
  // A safety net: the run must end on its own well before this.
  UINT_PTR guard = ::SetTimer(nullptr, 0, 20000, EndStuckRun);
  main_window.Run();
  ::KillTimer(nullptr, guard);
  // The loop ends on its flag; the quit message it posted is still queued.
  MSG quit;
  while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  EXPECT_EQ(ticks, 1);
}

}  // namespace

TEST(MainWindow, LayoutCentringAndTwoStepClose) {
  struct Case {
    int charset;
    int label_x;
    int busy_x;
  } cases[] = {{0, 70, 416}, {177, 122, 70}, {178, 122, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    MainWindowSettings settings;
    settings.class_name = "Z:\\setups\\Example Setup.exe";
    settings.title = "Example Setup";
    settings.charset = c.charset;
    // The window's close policy: the first request only asks a download
    // to stop, a later one closes.
    SetDownloadAbort(false);
    int destroyed = 0;
    RunWithFirstTick(
        settings,
        [&](MainWindow& main) {
          const HWND window = main.Handle();
          char name[256] = {};
          ::GetClassNameA(window, name, sizeof name);
          EXPECT_STREQ(name, "Z:\\setups\\Example Setup.exe");
          EXPECT_FALSE(::IsWindowVisible(window));
          RECT r, work;
          ::GetWindowRect(window, &r);
          ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
          EXPECT_EQ(r.right - r.left, 492);
          EXPECT_EQ(r.bottom - r.top, 110);
          EXPECT_EQ(r.left, work.left + (work.right - work.left - 492) / 2);
          EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 110) / 2);
          const RECT label = ClientRectOf(main.Label()), bar = ClientRectOf(main.MainBar()),
                     busy = ClientRectOf(main.BusyBar());
          EXPECT_EQ(label.left, c.label_x);
          EXPECT_EQ(label.top, 20);
          EXPECT_EQ(label.right - label.left, 340);
          EXPECT_EQ(bar.left, 70);
          EXPECT_EQ(bar.top, 38);
          EXPECT_EQ(bar.right - bar.left, 392);
          EXPECT_EQ(busy.left, c.busy_x);
          EXPECT_EQ(busy.right - busy.left, 46);
          EXPECT_FALSE(::IsWindowVisible(main.BusyBar()) && ::IsWindowVisible(window));
          EXPECT_FALSE(::GetWindowLongPtrA(main.BusyBar(), GWL_STYLE) & WS_VISIBLE);

          // A refused close keeps the window and asks a download to stop;
          // the next one closes it.
          ::SendMessageA(window, WM_CLOSE, 0, 0);
          EXPECT_TRUE(::IsWindow(window));
          EXPECT_TRUE(DownloadAbortRequested());
          EXPECT_EQ(destroyed, 0);
          ::SendMessageA(window, WM_CLOSE, 0, 0);
          EXPECT_FALSE(::IsWindow(window));
        },
        &destroyed);
    EXPECT_EQ(destroyed, 1);
  }
}

TEST(MainWindow, PrivateMessagesAutoPlayAndLabel) {
  MainWindowSettings settings;
  settings.class_name = ".AutoUpdate.Agent";
  std::vector<UINT> received;
  settings.on_private_message = [&](UINT message, WPARAM, LPARAM lparam, LRESULT& result) {
    if (message < WM_USER) return false;
    received.push_back(message);
    result = lparam * 2;
    return message == 1125;
  };
  int destroyed = 0;
  RunWithFirstTick(
      settings,
      [&](MainWindow& main) {
        const HWND window = main.Handle();
        EXPECT_EQ(::SendMessageA(window, 1125, 0, 21), 42);
        ::SendMessageA(window, 1123, 0, 0);
        EXPECT_EQ(received, (std::vector<UINT>{1125, 1123}));

        const UINT autoplay = ::RegisterWindowMessageA("QueryCancelAutoPlay");
        SetAutoPlayCancel(false);
        EXPECT_EQ(::SendMessageA(window, autoplay, 0, 0), 0);  // not switched on yet
        SetAutoPlayCancel(true);
        EXPECT_EQ(::SendMessageA(window, autoplay, 0, 0), 1);
        SetAutoPlayCancel(false);

        HWND label = main.Label();
        main.SetProgressLabel("Extracting Files...", "Tahoma", 177, 8);
        EXPECT_TRUE(::GetWindowLongPtrA(label, GWL_EXSTYLE) & WS_EX_RTLREADING);
        EXPECT_EQ(::GetWindowLongPtrA(label, GWL_STYLE) & SS_RIGHT, SS_RIGHT);
        char text[64] = {};
        ::GetWindowTextA(label, text, sizeof text);
        EXPECT_STREQ(text, "Extracting Files...");
        // Every label gets a font of its own; the one it replaces goes.
        const auto font = reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0));
        main.SetProgressLabel("x", "Tahoma", 0, 8);
        EXPECT_FALSE(::GetWindowLongPtrA(label, GWL_EXSTYLE) & WS_EX_RTLREADING);
        EXPECT_NE(reinterpret_cast<HFONT>(::SendMessageA(label, WM_GETFONT, 0, 0)), font);
        LOGFONTA gone{};
        EXPECT_EQ(::GetObjectA(font, sizeof gone, &gone), 0) << "the replaced font was not deleted";

        ::PostMessageA(window, WM_CLOSE, 0, 0);  // no close rule: one close ends the run
      },
      &destroyed);
  EXPECT_EQ(destroyed, 1);
}

namespace {

// Counts the position changes that reach a progress bar.
WNDPROC bar_procedure = nullptr;
int bar_position_messages = 0;
LRESULT CALLBACK CountingBar(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == PBM_SETPOS || message == PBM_STEPIT || message == PBM_DELTAPOS) ++bar_position_messages;
  return ::CallWindowProcA(bar_procedure, bar, message, wparam, lparam);
}

// Where a bar of its own ends after `steps` PBM_STEPIT: the control's own
// rule is the reference.
int StepItPosition(int maximum, int step, int steps) {
  HWND bar =
      ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  ::SendMessageA(bar, PBM_SETRANGE32, 0, maximum);
  ::SendMessageA(bar, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
  for (int i = 0; i < steps; ++i) ::SendMessageA(bar, PBM_STEPIT, 0, 0);
  const auto position = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
  ::DestroyWindow(bar);
  return position;
}

}  // namespace

TEST(MainWindow, StepsEndWhereTheBarWouldAndAreDrawnAtMostEvery40Ms) {
  int destroyed = 0;
  MainWindowSettings settings;
  settings.class_name = "Z:\\setups\\Steps Setup.exe";
  settings.title = "Steps Setup";
  RunWithFirstTick(
      settings,
      [](MainWindow& main) {
        main.KillTimer();  // the checks let messages run for a while
        main.Show(true);
        HWND bar = main.MainBar();
        struct Case {
          int maximum, step, steps;
        } cases[] = {
            {10, 1, 10},          // a run's own steps: the bar ends full
            {10, 1, 13},          // more steps than the range: past the end the bar starts over
            {7, 3, 5},            // steps of three
            {4, 9, 3},            // a step longer than the range
            {200000, 1000, 150},  // past the 16-bit range of PBM_SETRANGE
        };
        for (const Case& c : cases) {
          SCOPED_TRACE(testing::Message() << c.maximum << " by " << c.step << ", " << c.steps << " steps");
          main.MainProgressCallback(0, c.maximum, 0, c.step);
          for (int i = 0; i < c.steps; ++i) main.MainProgressCallback(1, 0, 0, 0);
          // The last steps are drawn once the messages run.
          const DWORD start = ::GetTickCount();
          while (::GetTickCount() - start < 300) {
            MSG message;
            while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
            ::Sleep(5);
          }
          EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), StepItPosition(c.maximum, c.step, c.steps));
          PBRANGE range{};
          ::SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
          EXPECT_EQ(range.iHigh, c.maximum);
        }

        // A download's thousands of steps in a quick row reach the bar a
        // few times, not once each.
        bar_procedure = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingBar)));
        main.MainProgressCallback(0, 30000, 0, 1);
        bar_position_messages = 0;
        const DWORD start = ::GetTickCount();
        for (int i = 0; i < 20000; ++i) main.MainProgressCallback(1, 0, 0, 0);
        const DWORD elapsed = ::GetTickCount() - start;
        EXPECT_LE(bar_position_messages, static_cast<int>(elapsed / 40 + 2)) << "in " << elapsed << " ms";
        ::SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar_procedure));
        ::PostMessageA(main.Handle(), WM_CLOSE, 0, 0);
      },
      &destroyed);
  EXPECT_EQ(destroyed, 1);
}
