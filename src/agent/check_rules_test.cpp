// The agent's decisions: when a check is due, the check codes, the three
// tests behind them, the overrides' transfer string, the INFORM record and
// the small value rules of the settings files.
#include "agent/check_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "agent/inform_file.h"
#include "agent/settings_rules.h"
#include "scramble_encode.h"

namespace {

// A fixed clock for every time test, so that a case such as kNow - 3600 reads as a last check one
// hour ago.
constexpr int64_t kNow = 4'000'000'000;

TEST(ShotTimeStatus, IntervalsTestModeAndTheForcedFlag) {
  struct Case {
    const char* what;
    ShotTimeInputs in;
    int expected;
  };
  // Builds inputs with only interval, last and now set. Every other field keeps its default, and
  // the plain cases show that the default still lets the status come out nonzero.
  const auto at = [](int64_t interval, int64_t last) {
    ShotTimeInputs in;
    in.interval = interval;
    in.last = last;
    in.now = kNow;
    return in;
  };
  // Per the cases, test mode replaces a positive interval with five seconds: 5 s elapsed gives 1
  // and 4 s gives 0. It leaves -1 and the single check of interval 0 as they are.
  auto test_mode = [&](int64_t interval, int64_t last) {
    ShotTimeInputs in = at(interval, last);
    in.test_mode = true;
    return in;
  };
  // These wrappers take the inputs by value and return the changed copy, so they nest, as in
  // forced(no_probing(...)).
  auto forced = [&](ShotTimeInputs in) {
    in.forced = true;
    return in;
  };
  auto no_probing = [&](ShotTimeInputs in) {
    in.probing_enabled = false;
    return in;
  };
  // The expected values are 0 for not due, 1 for due and 2 for the single check of interval 0.
  // Forced gives 1 over everything, probing off included. Otherwise probing off gives 0, a last
  // check after now gives 0 even with interval 0, and -1 gives 0. A day interval becomes 1 only
  // once 86400 seconds have passed; 3600 seconds still gives 0.
  const std::vector<Case> cases = {
      {"interval 0: the run's single check", at(0, kNow - 1), 2},
      {"interval 0, last check in the future", at(0, kNow + 10), 0},
      {"day interval, checked an hour ago", at(86400, kNow - 3600), 0},
      {"day interval, checked a day ago", at(86400, kNow - 86400), 1},
      {"interval -1: no timer checks", at(-1, 0), 0},
      {"last check in the future (clock set back)", at(60, kNow + 3600), 0},
      {"test mode: 5 seconds whatever the interval", test_mode(86400, kNow - 5), 1},
      {"test mode, 4 seconds", test_mode(86400, kNow - 4), 0},
      {"test mode keeps -1", test_mode(-1, 0), 0},
      {"test mode keeps the single check", test_mode(0, kNow - 5), 2},
      {"forced beats the interval", forced(at(86400, kNow - 3600)), 1},
      {"forced beats -1", forced(at(-1, 0)), 1},
      {"forced beats a single check's 2", forced(at(0, 0)), 1},
      {"probing off", no_probing(at(0, 0)), 0},
      {"probing off but forced", forced(no_probing(at(86400, kNow))), 1},
      {"a hostile last value does not overflow", at(INT64_MAX, INT64_MAX), 0},
  };
  // All cases run in one test, so c.what names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(ShotTimeStatus(c.in), c.expected) << c.what;
}

TEST(CheckCode, EveryStepOfTheDecision) {
  // A baseline that passes every step and gives 6. Each case changes one input to stop the
  // decision at one step: 0 for no INFO, 1 for a missing or negative installed version, 2 for an
  // equal stamp, 3 for a new version that is not higher (equal or 0), 4 for the valid-version list
  // and 5 for the size.
  const auto inputs = [] {
    CheckInputs in;
    in.info_downloaded = true;
    in.version_original = 4;
    in.original_stamp = 7;
    in.info_stamp = 8;
    in.version_new = 5;
    // The costly tests are callbacks, so the decision can skip them, and each case can replace one
    // with a lambda.
    in.re_ask_due = [] { return false; };
    in.valid_version_match = [] { return true; };
    in.size_match = [] { return true; };
    return in;
  };
  struct Case {
    const char* what;
    std::function<void(CheckInputs&)> change;
    int expected;
  };
  const std::vector<Case> cases = {
      {"all passed", [](CheckInputs&) {}, 6},
      {"no INFO file", [](CheckInputs& in) { in.info_downloaded = false; }, 0},
      {"no installed version", [](CheckInputs& in) { in.version_original = 0; }, 1},
      {"a version cut to a negative 32-bit number",
       [](CheckInputs& in) { in.version_original = CutTo32(1LL << 31); }, 1},
      {"same stamp, not due", [](CheckInputs& in) { in.info_stamp = 7; }, 2},
      {"same stamp, re-ask due",
       [](CheckInputs& in) {
         // An equal stamp alone would stop at 2. A due re-ask lets the decision run on to 6.
         in.info_stamp = 7;
         in.re_ask_due = [] { return true; };
       },
       6},
      {"same stamp, interactive",
       [](CheckInputs& in) {
         // Interactive use also passes the equal-stamp step.
         in.info_stamp = 7;
         in.interactive = true;
       },
       6},
      {"same version", [](CheckInputs& in) { in.version_new = 4; }, 3},
      {"no NewSetup keys", [](CheckInputs& in) { in.version_new = 0; }, 3},
      {"not valid for this version", [](CheckInputs& in) { in.valid_version_match = [] { return false; }; },
       4},
      {"size differs", [](CheckInputs& in) { in.size_match = [] { return false; }; }, 5},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh baseline, so earlier changes do not carry over.
    CheckInputs in = inputs();
    c.change(in);
    EXPECT_EQ(CheckCodeOf(in), c.expected) << c.what;
  }
  // The reason texts are compared character for character, so any edit to them breaks these
  // checks.
  EXPECT_EQ(CheckReasonText(0), "Error downloading .INFO file");
  EXPECT_EQ(CheckReasonText(3), "New version is not higher then old version");
  EXPECT_EQ(CheckReasonText(4), "\"Valid for version\" mismatch");
  EXPECT_EQ(CheckReasonText(6), "OK");
}

TEST(CheckCode, CostlyStepsRunOnlyWhenTheDecisionGetsThere) {
  CheckInputs in;
  in.info_downloaded = true;
  in.version_original = 4;
  in.version_new = 3;
  in.info_stamp = 1;
  int sized = 0;
  // The lambda counts its calls and still answers true. Because sized stays 0, the decision
  // returned 3 before it ever asked for the size.
  in.size_match = [&] { return ++sized > 0; };
  in.valid_version_match = [] { return true; };
  EXPECT_EQ(CheckCodeOf(in), 3);
  EXPECT_EQ(sized, 0) << "no size query for a version that is not higher";
}

TEST(CheckTests, ReAskValidVersionsAndSize) {
  // Due only when now - last is strictly greater than the interval: 61 > 60 is due, 60 is not. An
  // interval of 0 or below is never due.
  EXPECT_TRUE(ReAskDue(kNow, kNow - 61, 60));
  EXPECT_FALSE(ReAskDue(kNow, kNow - 60, 60));
  EXPECT_FALSE(ReAskDue(kNow, 0, 0)) << "0 means never";
  EXPECT_FALSE(ReAskDue(kNow, 0, -5));

  // An empty list accepts any version. Items are split at commas and compared whole, so "3,4"
  // rejects 34, and " 4" is not 4. Negative items are read as numbers.
  EXPECT_TRUE(ValidVersionMatch("", 4));
  EXPECT_TRUE(ValidVersionMatch("3,4", 4));
  EXPECT_FALSE(ValidVersionMatch("3,4", 34));
  EXPECT_FALSE(ValidVersionMatch("3, 4", 4)) << "a blank makes another item";
  EXPECT_TRUE(ValidVersionMatch("4", 4));
  EXPECT_TRUE(ValidVersionMatch("-2,7", -2));

  // Against 1000, differences of 99 are accepted and differences of 100 are rejected on both
  // sides.
  EXPECT_TRUE(SizeMatch(-1, 0)) << "an unknown size against 0 matches";
  EXPECT_TRUE(SizeMatch(1099, 1000));
  EXPECT_FALSE(SizeMatch(1100, 1000));
  EXPECT_FALSE(SizeMatch(900, 1000));
  EXPECT_TRUE(SizeMatch(901, 1000));
  EXPECT_FALSE(SizeMatch(INT32_MIN, INT32_MAX - 200)) << "the difference wraps as 32 bits: 201, outside";
  EXPECT_TRUE(SizeMatch(INT32_MIN, INT32_MAX)) << "the difference wraps as 32 bits: 1";
}

TEST(CheckTexts, PromptAndListenerSwitch) {
  // PROG_NAME in the first part becomes the last argument. The second part appears only for the
  // http source; a local folder or an empty source drops it. Test mode appends the fixed notice.
  EXPECT_EQ(CheckPromptText("A PROG_NAME ", "B ", "C", "http://x", false, "Editor"), "A Editor B C");
  EXPECT_EQ(CheckPromptText("A ", "B ", "C", "C:\\Updates", false, "x"), "A C") << "local source: no s23";
  EXPECT_EQ(CheckPromptText("A ", "B ", "C", "", false, "x"), "A C");
  EXPECT_EQ(CheckPromptText("A", "", "", "http://x", true, ""),
            "A<P><P><T><B>PLEASE NOTE</B> - You are now running in <B>Test Mode</B>!");

  // The text is split at the colon into window and message. A window that is not a number gives 0,
  // and a text without a colon gives message 0.
  EXPECT_EQ(ParseWmMsg("1234:1025").window, 1234);
  EXPECT_EQ(ParseWmMsg("1234:1025").message, 1025);
  EXPECT_EQ(ParseWmMsg("x:1025").window, 0);
  EXPECT_EQ(ParseWmMsg("77").message, 0);
}

TEST(Overrides, TransferStringBothWays) {
  Overrides overrides;
  // Eight items, each 255 while unset. An unset item has no Value.
  EXPECT_EQ(overrides.EncodeTransientSettings(), "|255|255|255|255|255|255|255|255|");
  EXPECT_FALSE(overrides.Value(Override::kConfirmDownload).has_value());
  // From the expected string: "x" and the empty item keep 255, and 257 keeps only its low byte,
  // which is 1.
  overrides.DecodeTransientSettings("|1|0|x||257|");
  EXPECT_EQ(overrides.EncodeTransientSettings(), "|1|0|255|255|1|255|255|255|")
      << "a bad or missing item keeps its value; only the low byte counts";
  // Per these asserts, 1 reads as true and 0 as false, and the first two items are kAskBeforeCheck
  // and kConfirmDownload.
  EXPECT_EQ(overrides.Value(Override::kAskBeforeCheck), true);
  EXPECT_EQ(overrides.Value(Override::kConfirmDownload), false);
  Overrides copy;
  // Decoding an encoded string gives back the same string.
  copy.DecodeTransientSettings(overrides.EncodeTransientSettings());
  EXPECT_EQ(copy.EncodeTransientSettings(), overrides.EncodeTransientSettings());
  copy.DecodeTransientSettings("|0|0|0|0|0|0|0|0|9|9|9|");
  EXPECT_EQ(copy.EncodeTransientSettings(), "|0|0|0|0|0|0|0|0|") << "items past the eighth are ignored";
}

TEST(SettingsValues, YesNoAndThe32BitCut) {
  // Only the exact text "1" is yes. Blanks, words and "11" are all no.
  EXPECT_TRUE(IsYes("1"));
  for (const char* no : {"0", "", " 1", "yes", "11", "true"}) EXPECT_FALSE(IsYes(no)) << no;
  EXPECT_EQ(CutTo32(5), 5);
  EXPECT_EQ(CutTo32(-5), -5);
  // The low 32 bits are kept as a signed value, so 0x80000000 becomes INT32_MIN and 0x100000007
  // becomes 7.
  EXPECT_EQ(CutTo32(0x80000000LL), INT32_MIN);
  EXPECT_EQ(CutTo32(0x1'0000'0007LL), 7);
  EXPECT_EQ(ReadableTime(45138 * int64_t{86400} + 76800), "31-JUL-2023 21:20:00");
}

TEST(InformFile, FieldsAndBody) {
  struct Case {
    std::string content;
    std::string token;
    std::string body;
  };
  // The token is the second field. The body is everything after the fourth separator, later
  // separators included. With fewer fields, the missing parts are empty.
  const std::vector<Case> cases = {
      {"x|TOKEN|a|b|{\\rtf1 Hello}", "TOKEN", "{\\rtf1 Hello}"},
      {"x|TOKEN|a|b|one|two|three", "TOKEN", "one|two|three"},
      {"x|TOKEN|a|b|", "TOKEN", ""},
      {"x|TOKEN|a|b", "TOKEN", ""},
      {"x|TOKEN", "", ""},
      {"x", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    for (const bool scrambled : {false, true}) {
      // The same record plain and in its scrambled form reads the same.
      const std::string content = scrambled ? EncodeScrambledText(c.content, 77) : c.content;
      const InformFile file = ParseInformFile(content);
      EXPECT_EQ(file.token_field, c.token) << c.content << (scrambled ? " (scrambled)" : "");
      EXPECT_EQ(file.body, c.body) << c.content << (scrambled ? " (scrambled)" : "");
    }
  }
}

}  // namespace
