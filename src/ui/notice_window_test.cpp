// Tests of the notice window on real windows: its layout with and without the
// button strip, resizing, the button that opens the address and keeps the
// keyboard when the window is active again, the fonts, how the body is read
// (RTF formatted, anything else literally), a long body, and what happens
// around it: a quit request, an owner that is gone or goes.
#include "ui/notice_window.h"

#include <gtest/gtest.h>
#include <richedit.h>

#include <fstream>
#include <functional>
#include <string>

#include "box_driver.h"
#include "marked_address.h"

namespace {

using namespace window_test;
using fixture::MarkedAddress;

// The class the notice registers; the tests hand it to RunDriven and use FindWindowA with it to
// check that no notice window is left.
constexpr char kNoticeClass[] = "DRichEditBox";

// The notice has at most one RichEdit child and one button, so the first child of each class that
// FindWindowExA returns is the one being tested.
HWND TextControl(HWND window) { return ::FindWindowExA(window, nullptr, "RICHEDIT", nullptr); }
HWND Button(HWND window) { return ::FindWindowExA(window, nullptr, "Button", nullptr); }

// GetWindowRect gives screen coordinates; mapping the rect's two corners as two POINTs into the
// parent gives client coordinates, comparable with the layout constants (a child 3 pixels right of
// the client origin gets left 3).
RECT ChildRect(HWND child, HWND parent) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A snapshot of one moment of the window; the button fields stay zero and false when there is no
// button.
struct Layout {
  RECT client{}, text{}, button{};
  bool has_button = false;
  bool button_is_default = false;
  bool button_has_focus = false;
};

Layout ReadLayout(HWND window) {
  Layout layout;
  ::GetClientRect(window, &layout.client);
  layout.text = ChildRect(TextControl(window), window);
  HWND button = Button(window);
  layout.has_button = button != nullptr;
  if (button != nullptr) {
    layout.button = ChildRect(button, window);
    layout.button_is_default = IsDefault(button);
    layout.button_has_focus = ::GetFocus() == button;
  }
  return layout;
}

// strip is 43 with the button strip and 0 without; the text starts 3 pixels in and its width is
// client width minus 3, so its right edge meets the client's (client 384 wide: text from 3 to
// 384).
void ExpectTextFills(const Layout& l, int strip) {
  EXPECT_EQ(l.text.left, 3);
  EXPECT_EQ(l.text.top, 0);
  EXPECT_EQ(l.text.right, l.client.right);
  EXPECT_EQ(l.text.bottom, l.client.bottom - strip);
}

// Worked case: a client 384 wide puts the button at left (384 - 160) / 2 = 112 and top 33 above
// the client bottom, 160 by 25.
void ExpectButtonCentred(const Layout& l) {
  EXPECT_EQ(l.button.left, (l.client.right - 160) / 2);
  EXPECT_EQ(l.button.top, l.client.bottom - 33);
  EXPECT_EQ(l.button.right - l.button.left, 160);
  EXPECT_EQ(l.button.bottom - l.button.top, 25);
}

// The address "  " trims to empty, so the window has no button strip and the text takes the whole
// client height.
TEST(NoticeWindowTest, WithoutAddressTheTextFillsTheWindow) {
  Layout layout;
  bool result = false;
  RunDriven(
      [&] {
        result = ShowNotice(nullptr, "News", "Download", "Version 2 is out.", "  ", 400, 300, "Tahoma", 8, 1);
        return 0;
      },
      Steps{[&](HWND window) { layout = ReadLayout(window); }} + CloseCommand(), kNoticeClass);
  EXPECT_TRUE(result);
  EXPECT_FALSE(layout.has_button);
  ExpectTextFills(layout, 0);
}

// The address is padded with spaces to show it is trimmed before use; pressing Space on the button
// must open it and close the window itself, so the driver never has to close it.
TEST(NoticeWindowTest, ButtonOpensTheAddressAndClosesAndFollowsResizing) {
  MarkedAddress address;
  Layout first, resized;
  bool focus_back_on_button = false;
  bool result = false;
  const Driven outcome = RunDriven(
      [&] {
        result = ShowNotice(nullptr, "News", "Download", "Version 2 is out.", "  " + address.batch + " ", 400,
                            300, "Tahoma", 8, 1);
        return 0;
      },
      Steps{[&](HWND window) { first = ReadLayout(window); },
            [](HWND window) { ::SetWindowPos(window, nullptr, 0, 0, 520, 380, SWP_NOMOVE | SWP_NOZORDER); },
            [&](HWND window) { resized = ReadLayout(window); }} +
          AwayAndBack() + Steps{[&](HWND window) { focus_back_on_button = ::GetFocus() == Button(window); }} +
          Keys({VK_SPACE}),
      kNoticeClass);
  EXPECT_TRUE(result);
  EXPECT_TRUE(focus_back_on_button);
  EXPECT_FALSE(outcome.closed_by_driver);
  EXPECT_TRUE(address.Opened());
  ASSERT_TRUE(first.has_button);
  EXPECT_TRUE(first.button_is_default);
  EXPECT_TRUE(first.button_has_focus);
  ExpectTextFills(first, 43);
  ExpectButtonCentred(first);
  // The resize must have widened the client, or the second layout check would only repeat the
  // first.
  EXPECT_GT(resized.client.right, first.client.right);
  ExpectTextFills(resized, 43);
  ExpectButtonCentred(resized);
}

// With an empty body no window is made: a blank address gives false, a real one is opened directly
// and gives true.
TEST(NoticeWindowTest, EmptyBody) {
  MarkedAddress address;
  EXPECT_FALSE(ShowNotice(nullptr, "News", "Download", "", "   ", 400, 300, "Tahoma", 8, 1));
  EXPECT_TRUE(ShowNotice(nullptr, "News", "Download", "", address.batch, 400, 300, "Tahoma", 8, 1));
  EXPECT_TRUE(address.Opened());
  EXPECT_EQ(::FindWindowA(kNoticeClass, nullptr), nullptr);
}

// Plain bodies are shown literally, tags included; the face comparison is case-sensitive, so
// "tahoma" counts as a chosen face and is kept.
TEST(NoticeWindowTest, TextFontAndBody) {
  struct Case {
    const char* name;
    std::string face;
    std::string body;
    std::string text_face;
    std::string shown;
    bool first_bold;
  };
  const std::vector<Case> cases = {
      {"default face", "Tahoma", "<B>not a tag</B><P>", "Verdana", "<B>not a tag</B><P>", false},
      {"empty face", "", "plain", "Verdana", "plain", false},
      {"chosen face", "Arial", "plain", "Arial", "plain", false},
      {"face compared exactly", "tahoma", "plain", "tahoma", "plain", false},
      {"RTF body", "Tahoma", "{\\rtf1 {\\b Bold} text}", "Verdana", "Bold text", true},
  };
  for (const auto& c : cases) {
    CHARFORMATA format{};
    CHARFORMATA first{};
    std::string shown;
    RunDriven(
        [&] {
          // An empty address means no button, so only the text control matters here.
          ShowNotice(nullptr, "News", "", c.body, "", 400, 300, c.face, 8, 1);
          return 0;
        },
        Steps{[&](HWND window) {
          HWND text = TextControl(window);
          shown = Text(text);
          format.cbSize = sizeof(format);
          ::SendMessageA(text, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
          // Selecting the first character lets EM_GETCHARFORMAT report its own effects, which show
          // whether the RTF bold group was read as formatting.
          CHARRANGE range{0, 1};
          ::SendMessageA(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
          first.cbSize = sizeof(first);
          ::SendMessageA(text, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&first));
        }} + CloseCommand(),
        kNoticeClass);
    // The face check applies only to plain bodies, where the default character format is the one
    // the notice set.
    if (!c.first_bold) {
      EXPECT_EQ(std::string(format.szFaceName), c.text_face) << c.name;
    }
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ((first.dwEffects & CFE_BOLD) != 0, c.first_bold) << c.name;
  }
}

// A hidden top-level window of the test, standing in for the agent's main
// window.
HWND MakeOwner() {
  // Without WS_VISIBLE the popup stays hidden but is still a real top-level window that can own
  // the notice.
  return ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           ::GetModuleHandleA(nullptr), nullptr);
}

// The program's own loop waits outside the notice: a quit request that
// arrives while the notice is open closes it and is still there afterwards,
// as it was sent (to the thread, or to a window).
TEST(NoticeWindowTest, QuitRequestClosesTheNoticeAndStaysQueued) {
  const HWND owner = MakeOwner();
  struct Case {
    const char* name;
    std::function<void()> quit;
    HWND window;
    WPARAM wparam;
    LPARAM lparam;
  };
  // A thread quit carries no window, a quit posted to the owner keeps its handle; each case checks
  // that the requeued message keeps the window, wParam and lParam it was sent with.
  const Case cases[] = {
      {"to the thread", [] { ::PostQuitMessage(5); }, nullptr, 5, 0},
      {"to the owner", [owner] { ::PostMessageA(owner, WM_QUIT, 15, 255); }, owner, 15, 255},
  };
  for (const auto& c : cases) {
    bool result = false;
    const Driven outcome = RunDriven(
        [&] {
          result = ShowNotice(owner, "News", "Download", "Version 2 is out.", "", 400, 300, "Tahoma", 8, 1);
          return 0;
        },
        Steps{[&](HWND) { c.quit(); }}, kNoticeClass);
    EXPECT_TRUE(outcome.found) << c.name;
    EXPECT_FALSE(outcome.closed_by_driver) << c.name;
    EXPECT_TRUE(result) << c.name;
    EXPECT_EQ(::FindWindowA(kNoticeClass, nullptr), nullptr) << c.name;
    MSG quit{};
    // PM_REMOVE takes the quit message off the queue, so the next case and later tests start with
    // none waiting.
    ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.name;
    EXPECT_EQ(quit.hwnd, c.window) << c.name;
    EXPECT_EQ(quit.wParam, c.wparam) << c.name;
    EXPECT_EQ(quit.lParam, c.lparam) << c.name;
  }
  ::DestroyWindow(owner);
}

// A destroyed handle is no longer a window, so the notice must drop it and appear without an
// owner.
TEST(NoticeWindowTest, OwnerThatIsGoneOrGoes) {
  // Gone before: the notice shows on its own.
  const HWND stale = MakeOwner();
  ::DestroyWindow(stale);
  HWND owner_seen = stale;
  bool result = false;
  Driven outcome = RunDriven(
      [&] {
        result = ShowNotice(stale, "News", "Download", "Version 2 is out.", "", 400, 300, "Tahoma", 8, 1);
        return 0;
      },
      Steps{[&](HWND window) { owner_seen = ::GetWindow(window, GW_OWNER); }} + CloseCommand(), kNoticeClass);
  EXPECT_TRUE(outcome.found);
  EXPECT_TRUE(result);
  EXPECT_EQ(owner_seen, nullptr);

  // Goes while the notice is open: the notice goes with it and its loop ends.
  const HWND owner = MakeOwner();
  result = false;
  // Destroying an owner destroys the windows it owns, so the notice gets WM_DESTROY and its loop
  // ends without the driver closing it.
  outcome = RunDriven(
      [&] {
        result = ShowNotice(owner, "News", "Download", "Version 2 is out.", "", 400, 300, "Tahoma", 8, 1);
        return 0;
      },
      Steps{[&](HWND window) { owner_seen = ::GetWindow(window, GW_OWNER); },
            [owner](HWND) { ::DestroyWindow(owner); }},
      kNoticeClass);
  EXPECT_TRUE(outcome.found);
  EXPECT_FALSE(outcome.closed_by_driver);
  EXPECT_TRUE(result);
  EXPECT_EQ(owner_seen, owner);
}

// RichEdit keeps 32,767 characters unless told more, and on Windows that
// limit cuts an RTF document that is set, not only what is typed. (Wine
// keeps the whole text either way.)
TEST(NoticeWindowTest, LongRtfBodyIsShownComplete) {
  // About a thousand paragraphs of 46 characters each put the shown text well above 32,767
  // characters.
  std::string body = "{\\rtf1 ";
  for (int line = 0; line < 1000; ++line) body += "A line of the notice, one of a thousand lines.\\par\n";
  body += "end}";
  int length = 0;
  LRESULT limit = 0;
  std::string tail;
  RunDriven(
      [&] {
        ShowNotice(nullptr, "News", "Download", body, "", 400, 300, "Tahoma", 8, 1);
        return 0;
      },
      Steps{[&](HWND window) {
        HWND text = TextControl(window);
        length = ::GetWindowTextLengthA(text);
        limit = ::SendMessageA(text, EM_GETLIMITTEXT, 0, 0);
        char last[8] = {};
        // The range covers the last three characters; the 8-byte buffer holds them and the
        // terminating NUL.
        TEXTRANGEA range{{length - 3, length}, last};
        ::SendMessageA(text, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        tail = last;
      }} + CloseCommand(),
      kNoticeClass);
  // Length above the default limit, a limit at least as large, and the closing "end" together show
  // that nothing was cut.
  EXPECT_GT(length, 32767);
  EXPECT_GE(limit, length);
  EXPECT_EQ(tail, "end");
}

}  // namespace
