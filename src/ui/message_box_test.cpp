// Tests of the message box and the rich label on real windows: a timer on the
// box's thread finds the open box, reads it back and presses keys by posting
// the messages that the keyboard would bring; the box's own loop must then
// end with the right result.
#include "ui/message_box.h"

#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "box_driver.h"
#include "marked_address.h"
#include "ui/rich_label.h"
#include "util/autoplay.h"
#include "util/narrow.h"

namespace {

using namespace window_test;

// One row of the result table: the style and captions the box is shown with, the steps the driver
// plays on it, and the code ShowMessageBox must return.
struct ResultCase {
  const char* name;
  uint32_t style;
  std::string captions;
  Steps action;
  int result;
};

TEST(MessageBoxTest, KeysButtonsAndCloseGiveResultCodes) {
  const std::string defaults = kDefaultButtonCaptions;
  // The Close command ends the box with 0. Default and arrow cases go through the focus rule:
  // MB_DEFBUTTON3 with two buttons wraps onto OK, and Left on the first button wraps to the last.
  const std::vector<ResultCase> cases = {
      {"OK: Alt+O", MB_OK, defaults, AltChar('o'), IDOK},
      {"OK: O", MB_OK, defaults, Keys({'O'}), IDOK},
      {"OK: Enter", MB_OK, defaults, Keys({VK_RETURN}), IDOK},
      {"OK: Space", MB_OK, defaults, Keys({VK_SPACE}), IDOK},
      {"OK: click", MB_OK, defaults, ClickSlot(0), IDOK},
      {"OK: Close command", MB_OK, defaults, CloseCommand(), 0},
      {"Yes/No: Y", MB_YESNO, defaults, Keys({'Y'}), IDYES},
      {"Yes/No: N", MB_YESNO, defaults, Keys({'N'}), IDNO},
      {"Yes/No: Alt+n", MB_YESNO, defaults, AltChar('n'), IDNO},
      {"Yes/No/Cancel: Alt+C", MB_YESNOCANCEL, defaults, AltChar('C'), IDCANCEL},
      {"Abort/Retry/Ignore: I", MB_ABORTRETRYIGNORE, defaults, Keys({'I'}), IDIGNORE},
      {"Retry/Cancel: click right", MB_RETRYCANCEL, defaults, ClickSlot(1), IDCANCEL},
      {"OK/Cancel default 2: Enter", MB_OKCANCEL | MB_DEFBUTTON2, defaults, Keys({VK_RETURN}), IDCANCEL},
      {"two buttons, default 3 wraps", MB_OKCANCEL | MB_DEFBUTTON3, defaults, Keys({VK_RETURN}), IDOK},
      {"Abort/Retry/Ignore default 2", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, defaults, Keys({VK_RETURN}),
       IDRETRY},
      {"Tab Tab Enter", MB_YESNOCANCEL, defaults, Keys({VK_TAB, VK_TAB, VK_RETURN}), IDCANCEL},
      {"Left on the first wraps", MB_YESNOCANCEL, defaults, Keys({VK_LEFT, VK_RETURN}), IDCANCEL},
      {"Up on the first wraps", MB_YESNO, defaults, Keys({VK_UP, VK_RETURN}), IDNO},
      {"Right on the last wraps", MB_YESNOCANCEL | MB_DEFBUTTON3, defaults, Keys({VK_RIGHT, VK_RETURN}),
       IDYES},
      {"Down moves right", MB_YESNOCANCEL, defaults, Keys({VK_DOWN, VK_RETURN}), IDNO},
      {"Tab with one button stays", MB_OK, defaults, Keys({VK_TAB, VK_RETURN}), IDOK},
      {"away and back: Enter", MB_OKCANCEL | MB_DEFBUTTON2, defaults, AwayAndBack() + Keys({VK_RETURN}),
       IDCANCEL},
      {"Tab, away and back: Enter", MB_YESNOCANCEL, defaults,
       Keys({VK_TAB}) + AwayAndBack() + Keys({VK_RETURN}), IDNO},
      {"translated captions", MB_YESNO, "|&OK|&Abbrechen|&Ja|&Nein|", Keys({'J'}), IDYES},
      {"caption letter without &", MB_OKCANCEL, "|Go|Stop|", Keys({'S'}), IDCANCEL},
      {"same letter: key takes the rightmost", MB_OKCANCEL, "|&Run|&Rest|", Keys({'R'}), IDCANCEL},
      {"same letter: Alt takes the leftmost", MB_OKCANCEL, "|&Run|&Rest|", AltChar('r'), IDOK},
  };
  // Each case opens a fresh box. closed_by_driver must stay false, so the action itself ends the
  // box and no later fallback does.
  for (const auto& c : cases) {
    const Driven outcome = RunDriven(
        [&] { return ShowMessageBox(nullptr, "Some text", "Title", c.captions, c.style); }, c.action);
    EXPECT_TRUE(outcome.found) << c.name;
    EXPECT_FALSE(outcome.closed_by_driver) << c.name;
    EXPECT_EQ(outcome.result, c.result) << c.name;
  }
}

TEST(MessageBoxTest, KeysWithoutMeaningLeaveTheBoxOpen) {
  struct Case {
    const char* name;
    Steps action;
  };
  // Each action is followed by a pause, a check that the box is still visible and then the Close
  // command, so the final result must be the Close command's 0.
  const std::vector<Case> cases = {
      {"Esc", Keys({VK_ESCAPE})},
      {"a letter no caption has", Keys({'Z'})},
      {"Alt with a character no caption has", AltChar('z')},
      {"a quit message", {[](HWND) { ::PostQuitMessage(6); }}},
  };
  for (const auto& c : cases) {
    bool open_after = false;
    const Driven outcome = RunDriven(
        [] { return ShowMessageBox(nullptr, "Text", "Title", kDefaultButtonCaptions, MB_OKCANCEL); },
        c.action + Pause(10) + Steps{[&](HWND box) {
          open_after = ::IsWindow(box) && ::IsWindowVisible(box);
        }} + CloseCommand());
    EXPECT_TRUE(open_after) << c.name;
    EXPECT_EQ(outcome.result, 0) << c.name;
  }
  // The quit request outlives the box, for the program's own loop.
  MSG quit{};
  ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 6u);
}

// With MB_DEFBUTTON2 the start is slot 1. Right gives 2, Tab wraps to 0, Left wraps back to 2, and
// Left gives 1, which is the expected {1, 2, 0, 2, 1}; focus must follow the same slots.
TEST(MessageBoxTest, FocusStepMakesTheFocusedButtonTheDefault) {
  std::vector<int> default_slot;
  std::vector<int> focus_slot;
  RunDriven(
      [] {
        return ShowMessageBox(nullptr, "Text", "Title", kDefaultButtonCaptions,
                              MB_YESNOCANCEL | MB_DEFBUTTON2);
      },
      [&] {
        Step record = [&](HWND box) {
          const auto buttons = Buttons(box);
          int d = -1, f = -1;
          for (size_t i = 0; i < buttons.size(); ++i) {
            // 99 marks a second default button, so any box with two defaults fails the comparison.
            if (IsDefault(buttons[i])) d = d == -1 ? static_cast<int>(i) : 99;
            if (FocusOfBox() == buttons[i]) f = static_cast<int>(i);
          }
          default_slot.push_back(d);
          focus_slot.push_back(f);
        };
        Steps steps{record};
        for (const UINT key : {UINT{VK_RIGHT}, UINT{VK_TAB}, UINT{VK_LEFT}, UINT{VK_LEFT}})
          steps = steps + Keys({key}) + Steps{record};
        return steps + CloseCommand();
      }());
  EXPECT_EQ(default_slot, (std::vector<int>{1, 2, 0, 2, 1}));
  EXPECT_EQ(focus_slot, default_slot);
}

// A snapshot of an open box, read before it is closed. Rectangles of children are in the box's
// client coordinates.
struct Geometry {
  RECT window{}, client{}, label{};
  std::vector<RECT> buttons;
  std::vector<std::string> captions;
  std::string title, label_text;
  bool close_greyed = false;
  LONG_PTR label_style = 0, label_ex_style = 0;
  HWND owner = nullptr;
  LRESULT autoplay = 0;
  std::vector<std::pair<LONG, LONG>> bold_runs;
};

RECT ClientRectOf(HWND child, HWND parent) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Bold runs of the label, found by asking for the format of every character.
std::vector<std::pair<LONG, LONG>> BoldRuns(HWND label) {
  std::vector<std::pair<LONG, LONG>> runs;
  const auto length = Narrow<LONG>(::SendMessageA(label, WM_GETTEXTLENGTH, 0, 0));
  const std::string text = Text(label);
  for (LONG i = 0; i < length; ++i) {
    // The control reports a line break with the format of the text before
    // it; only visible characters count.
    if (static_cast<size_t>(i) < text.size() &&
        (text[static_cast<size_t>(i)] == '\r' || text[static_cast<size_t>(i)] == '\n'))
      continue;
    // Exactly one character is selected. With SCF_SELECTION, CFM_BOLD stays in the mask only when
    // the whole selection shares one weight.
    CHARRANGE range{i, i + 1};
    ::SendMessageA(label, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMATA format{};
    format.cbSize = sizeof(format);
    ::SendMessageA(label, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const bool bold = (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
    if (!bold) continue;
    // Runs are half-open [start, end); a bold character right after a run extends it instead of
    // starting a new one.
    if (!runs.empty() && runs.back().second == i) {
      runs.back().second = i + 1;
    } else {
      runs.emplace_back(i, i + 1);
    }
  }
  // The selection is emptied again, so reading it leaves no highlight behind.
  CHARRANGE none{0, 0};
  ::SendMessageA(label, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
  return runs;
}

Geometry ReadBack(HWND box) {
  Geometry g;
  ::GetWindowRect(box, &g.window);
  ::GetClientRect(box, &g.client);
  HWND label = Label(box);
  g.label = ClientRectOf(label, box);
  g.label_text = Text(label);
  g.label_style = ::GetWindowLongPtrA(label, GWL_STYLE);
  g.label_ex_style = ::GetWindowLongPtrA(label, GWL_EXSTYLE);
  for (HWND b : Buttons(box)) {
    g.buttons.push_back(ClientRectOf(b, box));
    g.captions.push_back(Text(b));
  }
  g.title = Text(box);
  // The Close item of the system menu is greyed in mode 2.
  g.close_greyed = (::GetMenuState(::GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
  g.owner = ::GetWindow(box, GW_OWNER);
  // The box's answer to the registered autoplay message is recorded so the switch can be checked.
  g.autoplay = ::SendMessageA(box, ::RegisterWindowMessageA("QueryCancelAutoPlay"), 0, 0);
  g.bold_runs = BoldRuns(label);
  return g;
}

// The box is read and then ended with the Close command, so *result gets that command's outcome
// rather than an answer.
Geometry ShowAndRead(const std::function<int()>& show, int* result = nullptr) {
  Geometry g;
  const Driven outcome = RunDriven(show, Steps{[&](HWND box) { g = ReadBack(box); }} + CloseCommand());
  if (result != nullptr) *result = outcome.result;
  return g;
}

TEST(MessageBoxTest, ErrorWrapperShowsHeadingIconAndOneButton) {
  const Geometry g = ShowAndRead([] {
    MsgError(0, "The disk is full.", "Error");
    return 0;
  });
  EXPECT_EQ(g.title, "Error");
  // The English built-in title is upper-cased, and only its 5 characters are bold.
  EXPECT_EQ(g.label_text, "ERROR\r\n\r\nThe disk is full.\r\n");
  EXPECT_EQ(g.bold_runs, (std::vector<std::pair<LONG, LONG>>{{0, 5}}));
  EXPECT_EQ(g.captions, (std::vector<std::string>{"&OK"}));
  EXPECT_FALSE(g.close_greyed);
}

TEST(MessageBoxTest, WrapperTitlesAndModes) {
  struct Case {
    const char* name;
    std::function<void()> show;
    std::string title;
    std::string label_text;
    std::vector<std::string> captions;
    bool close_greyed;
  };
  // "own captions" shows that Yes/No take items 2 and 3 of the list. "short captions list" shows
  // that a missing item leaves an empty caption. A title of "" falls back to the wrapper's own
  // title.
  const std::vector<Case> cases = {
      {"confirm heading",
       [] { MsgConfirm(0, "Go on?"); },
       "Confirm",
       "CONFIRM\r\n\r\nGo on?\r\n",
       {"&Yes", "&No"},
       false},
      {"attention, no heading", [] { MsgAttention(1, "Look"); }, "Attention", "Look", {"&OK"}, false},
      {"ok/cancel, Close disabled",
       [] { MsgConfirmOk(2, "Insert disk"); },
       "Confirm",
       "Insert disk",
       {"&OK", "&Cancel"},
       true},
      {"translated title stays",
       [] { MsgError(0, "Voll", "Fehler"); },
       "Fehler",
       "Fehler\r\n\r\nVoll\r\n",
       {"&OK"},
       false},
      {"own captions",
       [] { MsgConfirm(1, "?", "", "|a|b|&Sure|&Never|"); },
       "Confirm",
       "?",
       {"&Sure", "&Never"},
       false},
      {"short captions list", [] { MsgConfirmOk(1, "?", "T", "|&Go|"); }, "T", "?", {"&Go", ""}, false},
  };
  for (const auto& c : cases) {
    const Geometry g = ShowAndRead([&] {
      c.show();
      return 0;
    });
    EXPECT_EQ(g.title, c.title) << c.name;
    EXPECT_EQ(g.label_text, c.label_text) << c.name;
    EXPECT_EQ(g.captions, c.captions) << c.name;
    EXPECT_EQ(g.close_greyed, c.close_greyed) << c.name;
  }
}

TEST(MessageBoxTest, ConfirmWrappersAnswer) {
  struct Case {
    const char* name;
    std::function<bool()> ask;
    Steps action;
    bool answer;
  };
  const std::vector<Case> cases = {
      {"confirm Y", [] { return MsgConfirm(1, "?"); }, Keys({'Y'}), true},
      {"confirm N", [] { return MsgConfirm(1, "?"); }, Keys({'N'}), false},
      {"confirm Close", [] { return MsgConfirm(1, "?"); }, CloseCommand(), false},
      {"confirm-ok Enter", [] { return MsgConfirmOk(1, "?"); }, Keys({VK_RETURN}), true},
      {"confirm-ok C", [] { return MsgConfirmOk(1, "?"); }, Keys({'C'}), false},
  };
  for (const auto& c : cases) {
    // The bool answer is turned into 1 or 0, so a result of 1 means the wrapper answered true.
    const Driven outcome = RunDriven([&] { return c.ask() ? 1 : 0; }, c.action);
    EXPECT_EQ(outcome.result == 1, c.answer) << c.name;
  }
}

// A box with a link: a button at the left of the strip that opens its
// address and leaves the box open with the keyboard on its answer; the
// answer buttons keep their places and keys. Without an address, no link.
TEST(MessageBoxTest, ALinkOpensItsAddressAndTheBoxStaysForItsAnswer) {
  fixture::MarkedAddress address("dunvex_box_link");
  HWND link = nullptr;
  bool open_after_click = false;
  bool answer_focused = false;
  RECT link_place{}, yes_place{};
  Steps steps = {
      [&](HWND box) {
        // The link is found by its caption. If it is missing the step stops, and the ASSERT below
        // reports it.
        link = ::FindWindowExA(box, nullptr, "Button", "Release notes");
        if (link == nullptr) return;
        ::GetWindowRect(link, &link_place);
        ::GetWindowRect(::FindWindowExA(box, nullptr, "Button", "&Yes"), &yes_place);
        ::PostMessageA(link, BM_CLICK, 0, 0);
      },
  };
  // The page takes the keyboard while the user reads it; back in the box,
  // the keyboard is on the answer.
  steps = steps + Pause(20) + Steps{[&](HWND box) { open_after_click = ::IsWindow(box) != FALSE; }} +
          AwayAndBack() + Steps{[&](HWND) {
            // 16 characters are enough to hold "&Yes" and tell it apart from the link's caption.
            char caption[16] = {};
            ::GetWindowTextA(::GetFocus(), caption, sizeof caption);
            answer_focused = std::string(caption) == "&Yes";
          }} +
          Keys({VK_RETURN});
  const Driven outcome = RunDriven(
      [&] {
        // The address is padded with spaces, and the box must still open it.
        return MsgConfirm(1, "Download version 2?<P><P><B>New</B>: faster", "", "", 1,
                          {"Release notes", "  " + address.batch + " "})
                   ? IDYES
                   : IDNO;
      },
      steps);
  ASSERT_NE(link, nullptr) << "the box has its link button";
  EXPECT_TRUE(address.Opened());
  EXPECT_TRUE(open_after_click) << "the box stays open for its answer";
  EXPECT_TRUE(answer_focused) << "the keyboard is back on the answer";
  EXPECT_EQ(outcome.result, IDYES);
  EXPECT_FALSE(outcome.closed_by_driver);
  // The link keeps the same height as the answer buttons.
  EXPECT_LT(link_place.right, yes_place.left) << "the link stands left of the answers";
  EXPECT_EQ(link_place.bottom - link_place.top, yes_place.bottom - yes_place.top);

  // No address, no link: the box has its two answers only.
  size_t buttons = 0;
  RunDriven(
      [&] {
        // An address of only a space yields no link button.
        return MsgConfirm(1, "?", "", "", 1, {"Release notes", " "}) ? IDYES : IDNO;
      },
      {[&](HWND box) { buttons = Buttons(box).size(); }, Keys({'N'})[0]});
  EXPECT_EQ(buttons, 2u);
}

TEST(MessageBoxTest, Layout) {
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {MB_OK, "Short"},
      {MB_OKCANCEL, "<P>Continue with Setup?<P>"},
      {MB_ABORTRETRYIGNORE,
       "A much longer line of text that makes the label wider than two hundred pixels.<P>"
       "And a <B>second line with a bold run</B> in it.<P>Third."},
      {MB_YESNO, std::string(300, 'x')},  // longer than one row of 600 pixels
  };
  RECT work{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  for (const auto& [style, text] : cases) {
    const Geometry g =
        ShowAndRead([&] { return ShowMessageBox(nullptr, text, "Layout", kDefaultButtonCaptions, style); });
    const int w = g.label.right - g.label.left;
    const int width = g.window.right - g.window.left;
    const int height = g.window.bottom - g.window.top;
    const int cw = g.client.right, ch = g.client.bottom;
    // This repeats MsgBoxOuterSize's side rule: margins of 64 below a label width of 200,
    // otherwise 32.
    const int margin = w < 200 ? 64 : 32;
    SCOPED_TRACE(text.substr(0, 20));
    // 610 is the widest label width; the 300-character case wraps instead of growing past it.
    EXPECT_LE(w, 610);
    // The expected width is the outer-size formula, taken with the system's real frame width.
    EXPECT_EQ(width, std::max(360, w + 54 + 2 * margin + 2 * ::GetSystemMetrics(SM_CXFRAME)));
    EXPECT_GE(width, 360);
    // Both the left edge and the top must centre the box in the work area.
    EXPECT_EQ(g.window.left, work.left + (work.right - work.left - width) / 2);
    EXPECT_EQ(g.window.top, work.top + (work.bottom - work.top - height) / 2);
    EXPECT_EQ(g.label.left, 54 + (cw - 54 - w) / 2);
    EXPECT_EQ(g.label.bottom, ch - 39);
    ASSERT_FALSE(g.buttons.empty());
    for (size_t i = 0; i < g.buttons.size(); ++i) {
      const RECT& b = g.buttons[i];
      // These expectations are MsgBoxButtonPlace written out: the last button sits at 80 pixels
      // from the right, and each earlier one 70 pixels further left.
      EXPECT_EQ(b.left, cw - 80 - 70 * static_cast<int>(g.buttons.size() - 1 - i));
      EXPECT_EQ(b.top, ch - 29);
      EXPECT_EQ(b.right - b.left, 70);
      EXPECT_EQ(b.bottom - b.top, 23);
    }
  }
}

// The switch is read once per process (its values are checked on the host):
// on at the first read, it stays on after the variable changes.
TEST(MessageBoxTest, DeveloperModeMovesOneQuestionAside) {
  struct Case {
    const char* dvx;
    std::string text;
    int shift;
  };
  // The third case still moves by 150 because the value "847" was read at the first box and "846"
  // comes too late. The short question is never moved.
  const std::vector<Case> cases = {
      {"847", "Do you want to store the new Entry in the list?", 150},
      {"847", "Do you want to store it?", 0},
      {"846", "Do you want to store the new Entry in the list?", 150},
  };
  RECT work{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  for (const auto& c : cases) {
    ::SetEnvironmentVariableA("DVX", c.dvx);
    const Geometry g =
        ShowAndRead([&] { return ShowMessageBox(nullptr, c.text, "T", kDefaultButtonCaptions, MB_OK); });
    const int width = g.window.right - g.window.left;
    const int height = g.window.bottom - g.window.top;
    EXPECT_EQ(g.window.left, work.left + (work.right - work.left - width) / 2 + c.shift) << c.text;
    EXPECT_EQ(g.window.top, work.top + (work.bottom - work.top - height) / 2 + c.shift) << c.text;
  }
  ::SetEnvironmentVariableA("DVX", nullptr);
}

TEST(MessageBoxTest, RightToLeftCharsetsTurnTheLabel) {
  for (int charset : {1, 177, 178}) {
    const Geometry g =
        ShowAndRead([&] { return MsgBoxEx(1, "Text", "T", kDefaultButtonCaptions, charset, MB_OK); });
    const bool rtl = charset != 1;
    // Charsets 177 and 178 give the label ES_RIGHT and WS_EX_RTLREADING; charset 1 gives neither.
    EXPECT_EQ((g.label_style & ES_RIGHT) != 0, rtl) << charset;
    EXPECT_EQ((g.label_ex_style & WS_EX_RTLREADING) != 0, rtl) << charset;
  }
}

TEST(MessageBoxTest, OwnerIsDisabledWhileOpenAndParentComesFromTheMode) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ::DefWindowProcA;
  cls.hInstance = ::GetModuleHandleA(nullptr);
  cls.lpszClassName = "MsgBoxTestOwner";
  ::RegisterClassA(&cls);
  HWND owner = ::CreateWindowExA(0, "MsgBoxTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                 100, nullptr, nullptr, cls.hInstance, nullptr);
  ASSERT_NE(owner, nullptr);
  // Mode 1 relies on the owner being the active window, which the loop sets first; the second mode
  // passes the owner's handle as the mode itself.
  for (MsgBoxMode mode : {MsgBoxMode{1}, reinterpret_cast<MsgBoxMode>(owner)}) {
    ::SetActiveWindow(owner);
    bool disabled_while_open = false;
    HWND box_owner = nullptr;
    RunDriven([&] { return MsgBoxEx(mode, "Text", "T", kDefaultButtonCaptions, 1, MB_OK); },
              Steps{[&](HWND box) {
                disabled_while_open = !::IsWindowEnabled(owner);
                box_owner = ::GetWindow(box, GW_OWNER);
              }} + CloseCommand());
    EXPECT_TRUE(disabled_while_open) << mode;
    EXPECT_EQ(box_owner, owner) << mode;
    // After the box ends, its owner must be enabled again.
    EXPECT_TRUE(::IsWindowEnabled(owner)) << mode;
  }
  ::DestroyWindow(owner);
  ::UnregisterClassA("MsgBoxTestOwner", cls.hInstance);
}

TEST(MessageBoxTest, CancelsAutoPlayOnlyWhileSwitchedOn) {
  for (bool on : {true, false}) {
    SetAutoPlayCancel(on);
    const Geometry g =
        ShowAndRead([] { return ShowMessageBox(nullptr, "Insert", "T", kDefaultButtonCaptions, MB_OK); });
    // With the switch on the box answers 1, which asks for autoplay to be cancelled; with it off
    // the answer is 0.
    EXPECT_EQ(g.autoplay, on ? 1 : 0);
  }
}

TEST(MessageBoxTest, UnregistersItsClassAfterClosing) {
  ShowAndRead([] { return ShowMessageBox(nullptr, "Text", "T", kDefaultButtonCaptions, MB_OK); });
  WNDCLASSA cls{};
  // Once the box has returned, the "DMsgBox" class must no longer be registered in this module.
  EXPECT_FALSE(::GetClassInfoA(::GetModuleHandleA(nullptr), "DMsgBox", &cls));
}

TEST(MessageBoxTest, FontSettingsReachTheLabel) {
  auto label_height_twips = [] {
    LONG height = 0;
    RunDriven([] { return ShowMessageBox(nullptr, "Text", "T", kDefaultButtonCaptions, MB_OK); },
              Steps{[&](HWND box) {
                CHARFORMATA format{};
                format.cbSize = sizeof(format);
                ::SendMessageA(Label(box), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
                height = format.yHeight;
              }} + CloseCommand());
    return height;
  };
  // Point sizes come back from the control in twentieths of a point; the
  // pixel rounding of the font allows a little slack.
  SetMsgBoxFont("Tahoma", 16, DEFAULT_CHARSET);
  EXPECT_NEAR(label_height_twips(), 16 * 20, 20);
  SetMsgBoxFont("Tahoma", 0, DEFAULT_CHARSET);
  EXPECT_NEAR(label_height_twips(), 16 * 20, 20);
  SetMsgBoxFont("Tahoma", 8, DEFAULT_CHARSET);
  EXPECT_NEAR(label_height_twips(), 8 * 20, 20);
}

TEST(RichEditLibraryTest, LoadedFromTheSystemFolderNotBesideTheProgram) {
  // The build puts a planted RICHED32.DLL beside this program.
  char own[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, own, MAX_PATH);
  std::string planted = own;
  // The file name of the program is cut after its last separator, which keeps its directory
  // including the trailing slash.
  planted = planted.substr(0, planted.find_last_of("\\/") + 1) + "RICHED32.DLL";
  EXPECT_NE(::GetFileAttributesA(planted.c_str()), INVALID_FILE_ATTRIBUTES) << planted;

  HMODULE module = LoadRichEditLibrary();
  ASSERT_NE(module, nullptr);
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(module, path, MAX_PATH);
  char system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryA(system, MAX_PATH);
  // Only the first `length` characters of the module's path are compared, without case, which
  // checks that the module lies inside the system directory.
  EXPECT_EQ(::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, static_cast<int>(length), system,
                             static_cast<int>(length)),
            CSTR_EQUAL)
      << path;
  // The planted file exports a marker function; finding none shows that the planted file was not
  // the one loaded.
  EXPECT_EQ(::GetProcAddress(module, "PlantedLibraryMarker"), nullptr);
  ::FreeLibrary(module);
}

// A bare parent window that passes the label's size requests on, as the box does.
LRESULT CALLBACK LabelParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The label's resize notifications are passed to NoteRichLabelResizeRequest, so
  // LastRichLabelRequest can report them later.
  if (message == WM_NOTIFY) NoteRichLabelResizeRequest(lparam);
  return ::DefWindowProcA(window, message, wparam, lparam);
}

class RichLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadRichEditLibrary();
    WNDCLASSA cls{};
    cls.lpfnWndProc = LabelParentProc;
    cls.hInstance = ::GetModuleHandleA(nullptr);
    cls.lpszClassName = "RichLabelTestParent";
    ::RegisterClassA(&cls);
    parent_ = ::CreateWindowExA(0, cls.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                nullptr, cls.hInstance, nullptr);
    // A negative height asks for a character height of 11 logical units, leaving out internal
    // leading.
    font_ = ::CreateFontA(-11, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Tahoma");
  }
  void TearDown() override {
    ::DestroyWindow(parent_);
    ::UnregisterClassA("RichLabelTestParent", ::GetModuleHandleA(nullptr));
    ::DeleteObject(font_);
    ::FreeLibrary(library_);
  }
  int LineHeight() {
    HDC dc = ::GetDC(parent_);
    HGDIOBJ old = ::SelectObject(dc, font_);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(parent_, dc);
    // One row of the label is the font height plus its external leading.
    return tm.tmHeight + tm.tmExternalLeading;
  }
  SIZE SizeOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  HMODULE library_ = nullptr;
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(RichLabelTest, ShowsPlainTextWithBoldRuns) {
  struct Case {
    const char* text;
    std::string plain;
    std::vector<std::pair<LONG, LONG>> bold;
  };
  // "Please insert " is 14 characters and "DISK #<DISK_NUM>" is 16, so the bold run is [14, 30).
  // An unknown tag is kept as text, and lower-case <p> breaks lines like <P>.
  const std::vector<Case> cases = {
      {"Please insert <B>DISK #<DISK_NUM></B> and press OK to continue",
       "Please insert DISK #<DISK_NUM> and press OK to continue",
       {{14, 30}}},
      {"<b>INTERNET DOWNLOAD</b><p><p>Fetching", "INTERNET DOWNLOAD\r\n\r\nFetching", {{0, 17}}},
      {"x</B><B>y</B>", "xy", {}},
      {"<B>a</B>b<B>c</B>", "abc", {{0, 1}, {2, 3}}},
  };
  for (const auto& c : cases) {
    HWND label = CreateRichLabel(parent_, 86, 30, 100, 13, 0, c.text, font_);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Text(label), c.plain) << c.text;
    EXPECT_EQ(BoldRuns(label), c.bold) << c.text;
    ::DestroyWindow(label);
  }
}

TEST_F(RichLabelTest, SizedToTheText) {
  const int line = LineHeight();
  HDC dc = ::GetDC(parent_);
  HGDIOBJ old = ::SelectObject(dc, font_);
  SIZE space{};
  ::GetTextExtentPoint32A(dc, " ", 1, &space);
  ::SelectObject(dc, old);
  ::ReleaseDC(parent_, dc);

  struct Case {
    std::string text;
    int rows;
  };
  const std::vector<Case> cases = {{"", 1}, {"<P>Continue with Setup?<P>", 2}, {"a<P><P>b", 3}};
  for (const auto& c : cases) {
    HWND label = CreateRichLabel(parent_, 86, 30, 100, 13, 0, c.text, font_);
    // Every row takes one line height. An empty text still gets one row, and a leading or trailing
    // <P> adds no row.
    EXPECT_EQ(SizeOf(label).cy, c.rows * line) << c.text;
    if (c.text.empty()) {
      // An empty label is one space wide plus 20 pixels.
      EXPECT_EQ(SizeOf(label).cx, space.cx + 20);
    }
    const TextSize measured = MeasureRichText(label, font_, ParseRichText(c.text).plain);
    EXPECT_EQ(measured.height, c.rows * line) << c.text;
    ::DestroyWindow(label);
  }
  HWND wide = CreateRichLabel(parent_, 86, 30, 100, 13, 0, std::string(400, 'W'), font_);
  // 400 W's reach the 610-pixel limit, so the text wraps into at least two rows.
  EXPECT_EQ(SizeOf(wide).cx, 610);
  EXPECT_GE(SizeOf(wide).cy, 2 * line);
  ::DestroyWindow(wide);
}

TEST_F(RichLabelTest, BoldTextIsWidenedUntilItFitsItsRows) {
  // Bold glyphs are wider than the regular-weight measurement: a bold line
  // sized to its regular width would wrap into a second row.
  const std::string line(40, 'm');
  LOGFONTA logfont{};
  ::GetObjectA(font_, sizeof(logfont), &logfont);
  logfont.lfWeight = FW_BOLD;
  HFONT bold = ::CreateFontIndirectA(&logfont);
  HDC dc = ::GetDC(parent_);
  HGDIOBJ old = ::SelectObject(dc, font_);
  SIZE regular_extent{}, bold_extent{};
  ::GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &regular_extent);
  ::SelectObject(dc, bold);
  ::GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &bold_extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(parent_, dc);
  ::DeleteObject(bold);
  // If bold glyphs are no wider in this font, nothing here can show the widening, so the test is
  // skipped.
  if (bold_extent.cx <= regular_extent.cx) {
    GTEST_SKIP() << "bold glyphs of this font are no wider than regular ones here";
  }

  HWND label = CreateRichLabel(parent_, 86, 30, 100, 13, 0, "<B>" + line + "</B>", font_);
  const TextSize regular = MeasureRichText(label, font_, line);
  // The bold label ends up wider than the regular measurement, yet keeps the same one-row height.
  EXPECT_GT(SizeOf(label).cx, regular.width);
  EXPECT_EQ(SizeOf(label).cy, regular.height);
  ::SendMessageA(label, EM_REQUESTRESIZE, 0, 0);
  // Asking again for a resize must not report more height than the regular single row.
  EXPECT_LE(LastRichLabelRequest().height, regular.height);
  ::DestroyWindow(label);
}

}  // namespace
