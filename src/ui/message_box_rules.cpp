// Pure rules of the message box: button sets, heading, geometry and keys.
#include "ui/message_box_rules.h"

#include <algorithm>

#include "util/string_ops.h"

namespace {

// The bars around each name let one search of this string find a title among the built-in ones.
constexpr char kBuiltInTitles[] = "|Error|Attention|Confirm|";
constexpr int kBandWidth = 54;    // dark band with the icon on the left
constexpr int kButtonStrip = 36;  // grey strip with the buttons at the bottom
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 23;
// The link button's left edge, its room around the caption and its gap to
// the first answer button.
constexpr int kLinkLeft = 10;
constexpr int kLinkPadding = 24;
constexpr int kLinkGap = 10;

}  // namespace

// The low four bits pick the set, as MB_OK (0) to MB_RETRYCANCEL (5) do. Each button pairs an item
// of the captions list (0 OK, 1 Cancel, 2 Yes, 3 No, 4 Abort, 5 Retry, 6 Ignore, in the order of
// kDefaultButtonCaptions) with the Win32 ID code it returns.
std::vector<MsgBoxButton> MsgBoxButtons(uint32_t style) {
  enum { kOk = 0, kCancel = 1, kYes = 2, kNo = 3, kAbort = 4, kRetry = 5, kIgnore = 6 };
  // The default-button and icon bits are masked away, so MB_YESNOCANCEL | MB_DEFBUTTON2 (0x103)
  // still selects set 3.
  switch (style & 0xF) {
    case 0:
      return {{kOk, 1}};
    case 1:
      return {{kOk, 1}, {kCancel, 2}};
    case 2:
      return {{kAbort, 3}, {kRetry, 4}, {kIgnore, 5}};
    case 3:
      return {{kYes, 6}, {kNo, 7}, {kCancel, 2}};
    case 4:
      return {{kYes, 6}, {kNo, 7}};
    case 5:
      return {{kRetry, 4}, {kCancel, 2}};
    default:
      return {};
  }
}

std::string MsgBoxHeadingText(const std::string& text, const std::string& title) {
  // Only the English built-in titles are shouted; a translated title is shown
  // as the translator wrote it.
  const std::string heading = Pos(title, kBuiltInTitles) > 0 ? UpperCaseAscii(title) : title;
  // The two <P> give the blank line under the heading, and the trailing <P> ends the text with a
  // break. For "Error" this is read back as "ERROR\r\n\r\nThe disk is full.\r\n".
  return Concat({"<<b>", heading, "</b><P><P>", text, "<P>"});
}

uint32_t MsgBoxEffectiveStyle(uint32_t style, uintptr_t mode, int charset) {
  if (charset == kHebrewCharset || charset == kArabicCharset) style |= kRightToLeftStyle;
  if (mode == kBoxNoClose) style |= kMsgBoxNoClose;
  return style;
}

// A label of 100 by 13 pixels, with frames of 4 and a caption of 19, gives a width of
// 100+54+128+8=290, which is raised to the minimum of 360. Its height is 13+36+90+8+19=166.
BoxRect MsgBoxOuterSize(int label_width, int label_height, const MsgBoxFrameMetrics& metrics) {
  const int side = label_width < 200 ? 64 : 32;
  const int vertical = label_height < 39 ? 45 : 32;
  const int width = label_width + kBandWidth + 2 * side + 2 * metrics.cx_frame;
  const int height = label_height + kButtonStrip + 2 * vertical + 2 * metrics.cy_frame + metrics.cy_caption;
  return {0, 0, std::max(width, 360), height};
}

BoxRect MsgBoxLabelPlace(int client_width, int client_height, int label_width, int label_height) {
  // The label is centred in the client width that is left of the band, and in the height above the
  // button strip.
  const int x = kBandWidth + (client_width - kBandWidth - label_width) / 2;
  const int y = (client_height - kButtonStrip - label_height) / 2;
  // Down to two pixels above the separator lines.
  return {x, y, label_width, client_height - y - 39};
}

// Buttons are packed against each other from the right. With 3 buttons in a client 400 wide, slot
// 2 is at x=320, slot 1 at 250 and slot 0 at 180, each 29 pixels above the bottom.
BoxRect MsgBoxButtonPlace(int client_width, int client_height, int slot, int count) {
  const int from_right = count - 1 - slot;
  return {client_width - 80 - kButtonWidth * from_right, client_height - 29, kButtonWidth, kButtonHeight};
}

BoxRect MsgBoxLinkPlace(int client_width, int client_height, int text_width, int count) {
  const int buttons_left =
      count > 0 ? MsgBoxButtonPlace(client_width, client_height, 0, count).x : client_width;
  // The room never falls below a button's width, so the clamp's lower bound never exceeds its
  // upper bound. Example: client 400 with 2 buttons puts the first at 250, giving room 230; a
  // caption of 50 pixels then gets a width of 74.
  const int room = std::max(kButtonWidth, buttons_left - kLinkGap - kLinkLeft);
  const int width = std::clamp(text_width + kLinkPadding, kButtonWidth, room);
  return {kLinkLeft, client_height - 29, width, kButtonHeight};
}

int MsgBoxFocusSlot(int index, int count) {
  if (count <= 0) return -1;
  if (index < 0) index += count;
  // Examples: index 2 with 2 buttons gives 0, and -1 with 3 buttons gives 2. Only one wrap is
  // added, so -4 with 3 gives -1.
  return index % count;
}

std::optional<int> MsgBoxAltKeySlot(const MsgBoxCaptions& captions, char typed) {
  std::optional<int> slot;
  // The loop runs from right to left, so the last assignment is the leftmost match. "&OK" answers
  // to 'o' or 'O'.
  for (int i = 2; i >= 0; --i) {
    const auto& caption = captions[static_cast<size_t>(i)];
    if (!caption || caption->size() < 2) continue;
    const char c = (*caption)[1];
    if (c == typed || c == UpperAscii(typed)) slot = i;
  }
  return slot;
}

std::optional<int> MsgBoxLetterKeySlot(const MsgBoxCaptions& captions, unsigned key_code) {
  const char letter = UpperAscii(static_cast<char>(key_code & 0xFF));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  std::optional<int> slot;
  // The loop runs from left to right, so the last match wins and the rightmost button is taken.
  // For "&Run" and "&Rest", the key R gives slot 1.
  for (int i = 0; i <= 2; ++i) {
    const auto& caption = captions[static_cast<size_t>(i)];
    if (!caption || caption->empty()) continue;
    const size_t amp = caption->find('&');
    // Without '&' the first character counts, as in "Stop" for S. A caption ending in '&' gives at
    // == size and is skipped.
    const size_t at = amp == std::string::npos ? 0 : amp + 1;
    if (at < caption->size() && UpperAscii((*caption)[at]) == letter) slot = i;
  }
  return slot;
}
