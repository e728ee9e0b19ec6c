// Tests of the rich-text tag language and of the label's size arithmetic.
#include "ui/rich_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/string_ops.h"

namespace {

// One table row: `text` goes into ParseRichText; `plain`, `starts` and `ends` are the expected
// results; and `name` is streamed with each failure so the failing row can be found.
struct ParseCase {
  const char* name;
  std::string text;
  std::string plain;
  std::vector<uint16_t> starts;
  std::vector<uint16_t> ends;
};

// Offsets count characters of the text as it stood when the run was recorded. So in "open inside a
// run" the first end is 5, although the plain text has 3 characters. The rows also show that "<P>"
// already counts as the two characters "\r\n".
TEST(ParseRichTextTest, Cases) {
  const std::vector<ParseCase> cases = {
      {"plain text", "Hello", "Hello", {}, {}},
      {"empty", "", "", {}, {}},
      {"breaks around a question", "<P>Continue with Setup?<P>", "\r\nContinue with Setup?\r\n", {}, {}},
      {"unknown tag stays",
       "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue",
       "Please insert DISK #<DISK_NUM> and press OK to continue",
       {14},
       {30}},
      {"lower-case tags", "<b>INTERNET DOWNLOAD</b><p><p>Text", "INTERNET DOWNLOAD\r\n\r\nText", {0}, {17}},
      {"wrapper heading", "<<b>ERROR</b><P><P>Disk full<P>", "ERROR\r\n\r\nDisk full\r\n", {0}, {5}},
      {"heading mark only at the start", "x<<b>y</b>", "x<y", {2}, {3}},
      {"heading mark is case-exact", "<<B>y</B>", "<y", {1}, {2}},
      {"close before open", "x</B><B>y</B>", "xy", {}, {}},
      {"open without close", "a<B>b", "ab", {}, {}},
      {"empty run", "a<B></B>b", "ab", {}, {}},
      {"two runs", "<B>a</B>-<b>bc</b>", "a-bc", {0, 2}, {1, 4}},
      // The inner "<B>" is still in the text when the first run is recorded.
      {"open inside a run", "<B>a<B>b</B>c</B>", "abc", {0, 1}, {5, 3}},
      {"escaped break and tab", "a\\\\nb\\\\tc", "a\r\nb\tc", {}, {}},
      {"escapes are case-exact", "a\\\\Nb\\\\Tc", "a\\\\Nb\\\\Tc", {}, {}},
      {"tab tags", "a<t>b<T>c", "a\tb\tc", {}, {}},
      {"break counts two characters", "<P><B>x</B>", "\r\nx", {2}, {3}},
      {"other tags are text", "<I>i</I> <?> <BR>", "<I>i</I> <?> <BR>", {}, {}},
      {"bytes above 127 do not fold", "\xe9<b>\xe0</b>", "\xe9\xe0", {1}, {2}},
      // Taking a tag out closes the text up, which may form another tag.
      {"a removed open forms another", "<<B>B>x</B>", "x", {1}, {4}},
      {"a removed close forms another", "<B>x<</B>/B>y</B>", "xy", {0}, {2}},
      {"runs back to back", "<B>a</B><B>b</B>", "ab", {0, 1}, {1, 2}},
      // The "</B>" of an empty run stays until the end and closes nothing.
      {"no run after an empty one", "<B></B>x<B>y</B>", "xy", {}, {}},
      {"empty run inside a run", "x<B>y<B></B>z</B>", "xyz", {1, 2}, {5, 3}},
  };
  for (const auto& c : cases) {
    const RichText parsed = ParseRichText(c.text);
    EXPECT_EQ(parsed.plain, c.plain) << c.name;
    EXPECT_EQ(parsed.starts, c.starts) << c.name;
    EXPECT_EQ(parsed.ends, c.ends) << c.name;
  }
}

// Straight rendering of the tag rule: take the first "<B>" out, then the
// first "</B>" when it stands after that place, and search again from the
// start every time.
RichText ParseByRestarting(std::string_view source) {
  RichText result;
  std::string text = ConvertEscapes(source);
  // Case-exact, as in ParseRichText, so "<<B>" keeps both characters ("heading mark is
  // case-exact").
  if (text.starts_with("<<b>")) text.erase(0, 1);
  // Upper-cases the whole text on every search, so tags match in any ASCII case; the cost grows
  // with the square of the text.
  auto find = [&](std::string_view tag) { return UpperCaseAscii(text).find(tag); };
  for (size_t open; (open = find("<B>")) != std::string::npos;) {
    text.erase(open, 3);
    const size_t close = find("</B>");
    // A "</B>" before the open's place, or right at it (an empty run), stays in the text and is
    // found first in every later round, so no further run is recorded.
    if (close == std::string::npos || close <= open) continue;
    text.erase(close, 4);
    // Both offsets are positions in the text at this moment, before later tags are taken out.
    result.starts.push_back(static_cast<uint16_t>(open));
    result.ends.push_back(static_cast<uint16_t>(close));
  }
  for (size_t close; (close = find("</B>")) != std::string::npos;) text.erase(close, 4);
  result.plain = text;
  return result;
}

// Texts are built from tag fragments, so that taking a tag out often closes up into a new one.
// Each text joins 0 to 11 pieces, and the fixed seed makes a failing text reproducible.
TEST(ParseRichTextTest, AgreesWithRestartingSearchOnRandomTexts) {
  std::mt19937 rng(4242);
  const std::vector<std::string> pieces = {"<B>", "</B>", "<b>", "</b>", "<",   ">",    "B",  "/",
                                           "x",   "<B",   "B>",  "</",   "/B>", "<<b>", "<P>"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (size_t n = rng() % 12; n > 0; --n) text += pieces[rng() % pieces.size()];
    const RichText parsed = ParseRichText(text);
    const RichText expected = ParseByRestarting(text);
    ASSERT_EQ(parsed.plain, expected.plain) << text;
    ASSERT_EQ(parsed.starts, expected.starts) << text;
    ASSERT_EQ(parsed.ends, expected.ends) << text;
  }
}

// Offsets are stored as uint16_t, so 70000 becomes 70000 - 65536 = 4464 and the end becomes 4465,
// while the plain text keeps all 70001 characters.
TEST(ParseRichTextTest, OffsetsWrapAt16Bits) {
  const std::string text = std::string(70000, 'a') + "<B>b</B>";
  const RichText parsed = ParseRichText(text);
  ASSERT_EQ(parsed.starts.size(), 1u);
  EXPECT_EQ(parsed.starts[0], static_cast<uint16_t>(70000));
  EXPECT_EQ(parsed.ends[0], static_cast<uint16_t>(70001));
  EXPECT_EQ(parsed.plain.size(), 70001u);
}

// The face name matches ignoring ASCII case and surrounding blanks; "MS Gothic" gets no extra
// pixel.
TEST(RichTextLineHeightTest, OnePixelMoreForMsPGothic) {
  EXPECT_EQ(RichTextLineHeight(13, 0, "Tahoma"), 13);
  EXPECT_EQ(RichTextLineHeight(13, 2, "Tahoma"), 15);
  EXPECT_EQ(RichTextLineHeight(13, 0, "MS PGothic"), 14);
  EXPECT_EQ(RichTextLineHeight(13, 0, "  ms pgothic "), 14);
  EXPECT_EQ(RichTextLineHeight(13, 0, "MS Gothic"), 13);
}

struct MeasureCase {
  const char* name;
  std::string plain;
  int width;
  int height;
  std::vector<std::string> measured;
};

// The expectations hold with kRichTextMaxWidth at 600. Width is the widest extent plus 10, capped
// there, so "W" gives 1310, capped to 600. Each line takes extent / 600 + 1 rows: 1300 gives 3
// rows (39), 599 gives one and 609 gives two.
TEST(MeasureRichLinesTest, Cases) {
  // Each character is 10 pixels wide except "W" (1300) and "w" (599); rows are 13 high.
  auto extent_of = [](std::string_view line) {
    int cx = 0;
    for (char c : line) cx += c == 'W' ? 1300 : c == 'w' ? 599 : 10;
    return cx;
  };
  const std::vector<MeasureCase> cases = {
      {"one line", "abc", 40, 13, {"abc"}},
      {"empty text is one space", "", 20, 13, {" "}},
      {"final break adds no row", "\r\nab\r\n", 30, 26, {"", "ab"}},
      {"empty line between breaks counts", "a\r\n\r\nb", 20, 39, {"a", "", "b"}},
      {"two breaks at the end", "a\r\n\r\n", 20, 13, {"a"}},
      {"lone CR and LF stay in the line", "a\rb\nc", 60, 13, {"a\rb\nc"}},
      {"1300 pixels take three rows", "W", 600, 39, {"W"}},
      {"599 pixels take one row", "w", 600, 13, {"w"}},
      {"600 pixels take two rows", "wa", 600, 26, {"wa"}},
      {"widest line sets the width", "abc\r\na", 40, 26, {"abc", "a"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> measured;
    // The callback records each line before measuring it, which shows that an empty first line is
    // measured while a final empty line is not.
    const TextSize size = MeasureRichLines(c.plain, 13, [&](std::string_view line) {
      measured.emplace_back(line);
      return extent_of(line);
    });
    EXPECT_EQ(size.width, c.width) << c.name;
    EXPECT_EQ(size.height, c.height) << c.name;
    EXPECT_EQ(measured, c.measured) << c.name;
  }
}

// Tries the start width plus 10 per step and returns at the first height that fits; 120 gives 26
// <= 26, so there are three calls.
TEST(FitRichLabelWidthTest, StopsAtFirstWidthThatFits) {
  std::vector<int> widths;
  FitRichLabelWidth(100, 26, [&](int width) {
    widths.push_back(width);
    return TextSize{width + 5, width >= 120 ? 26 : 39};
  });
  EXPECT_EQ(widths, (std::vector<int>{100, 110, 120}));
}

// Steps 0 to 20 ask for 100 to 300 and none fits. The last call asks for the widest width returned
// (450, at the third try) plus 10, which makes 22 calls.
TEST(FitRichLabelWidthTest, FallsBackToWidestRequestPlusTen) {
  std::vector<int> widths;
  FitRichLabelWidth(100, 26, [&](int width) {
    widths.push_back(width);
    // Never fits; asks for most at the third try.
    return TextSize{widths.size() == 3 ? 450 : 90, 39};
  });
  ASSERT_EQ(widths.size(), 22u);
  EXPECT_EQ(widths.front(), 100);
  EXPECT_EQ(widths[20], 300);
  EXPECT_EQ(widths.back(), 460);
}

// The widest width starts at the start width, so returned widths of 20 never lower it, and the
// final call asks for 100 + 10.
TEST(FitRichLabelWidthTest, FallbackNeverNarrowerThanStart) {
  int last = 0;
  FitRichLabelWidth(100, 13, [&](int width) {
    last = width;
    return TextSize{20, 14};
  });
  EXPECT_EQ(last, 110);
}

}  // namespace
