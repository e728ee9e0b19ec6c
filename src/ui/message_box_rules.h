// The message box's decisions that need no window: the heading, the button
// sets, the geometry and which button a key picks. Slots are the three button
// places, 0 on the left; a slot without a button has no caption entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The modes of a box; a mode of 3 or more is the parent window's handle.
enum MsgBoxModes : uintptr_t {
  kBoxWithHeading = 0,  // the title also as a bold heading above the text
  kBoxPlain = 1,        // no heading
  kBoxNoClose = 2,      // no heading, and the Close command disabled: the user can only confirm
};

// A style bit of our own: the box's Close command is disabled.
constexpr uint32_t kMsgBoxNoClose = 0x10000000;
// The charsets that read right to left, and the styles they give a box
// (MB_RIGHT | MB_RTLREADING).
constexpr int kHebrewCharset = 177;
constexpr int kArabicCharset = 178;
constexpr uint32_t kRightToLeftStyle = 0x80000 | 0x100000;

inline const char kDefaultButtonCaptions[] = "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|";
inline const char kMsgBoxTitles[] = "|Error|Attention|Confirm|";

struct MsgBoxButton {
  int caption_index;  // item of the captions list
  int result;         // Win32 button code
};

// Buttons of the style's set (bits 0-3), left to right; none for 6 to 15.
std::vector<MsgBoxButton> MsgBoxButtons(uint32_t style);

// The text of a box in heading mode: the title (upper-cased when it is one of
// the built-in titles, exactly as written there) as a bold first line.
std::string MsgBoxHeadingText(const std::string& text, const std::string& title);

// The style as the box is asked for: right-to-left for the Hebrew and Arabic
// charsets (177, 178), the Close command disabled in mode 2.
uint32_t MsgBoxEffectiveStyle(uint32_t style, uintptr_t mode, int charset);

struct MsgBoxFrameMetrics {
  int cx_frame;
  int cy_frame;
  int cy_caption;
};

struct BoxRect {
  int x, y, width, height;
};

// Outer size of the box around a label of the given window size.
BoxRect MsgBoxOuterSize(int label_width, int label_height, const MsgBoxFrameMetrics& metrics);
// Where the label goes in a client area of the given size.
BoxRect MsgBoxLabelPlace(int client_width, int client_height, int label_width, int label_height);
// Button in `slot` of a set of `count`, for the given client size.
BoxRect MsgBoxButtonPlace(int client_width, int client_height, int slot, int count);
// The link button at the left of the strip, as wide as its caption
// (`text_width` pixels) needs, at least a button's width, and clear of the
// set of `count` buttons.
BoxRect MsgBoxLinkPlace(int client_width, int client_height, int text_width, int count);

// The slot that the focus step gives to index `index` with `count` buttons
// (one negative index wraps once; then the remainder of a truncating
// division, so -1 with no button focused still lands on a button).
int MsgBoxFocusSlot(int index, int count);

using MsgBoxCaptions = std::array<std::optional<std::string>, 3>;

// Alt+character: a button whose caption's second character is the typed one
// (or the typed one upper-cased); the leftmost such button.
std::optional<int> MsgBoxAltKeySlot(const MsgBoxCaptions& captions, char typed);
// A key whose code read as a character and upper-cased is a letter: the
// button whose access character (after the first "&", else the first
// character) is that letter in any case; the rightmost such button.
std::optional<int> MsgBoxLetterKeySlot(const MsgBoxCaptions& captions, unsigned key_code);
