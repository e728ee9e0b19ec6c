// Releases a publisher steers: who a rollout reaches by the clock (over
// simulated installations), the halt, the check codes they give, channels
// with their files and fallback, and a release's notes as the builder
// writes them and a box shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "agent/channel_rules.h"
#include "agent/check_rules.h"
#include "agent/release_notes.h"
#include "agent/rollout_rules.h"
#include "agent/update_texts.h"

namespace {

// All rollouts here share this publication time, so each day's expected share is measured from it.
constexpr int64_t kStart = 1'709'647'629;  // 5 March 2024, UTC
// With 10,000 uniform numbers the standard error of a share is at most sqrt(0.25/10000) = 0.005,
// so the absolute tolerance of 0.02 is about four standard errors.
constexpr int kInstallations = 10'000;
constexpr double kTolerance = 0.02;

// The numbers of many installations, each drawn once, as agents draw them
// (splitmix64, the high half).
std::vector<uint32_t> Installations() {
  // A fixed seed gives the same numbers on every call and every run, so every test sees the same
  // simulated installations.
  uint64_t state = 20240305;
  std::vector<uint32_t> numbers(kInstallations);
  for (uint32_t& number : numbers) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Keeping the high 32 bits spreads the numbers over the whole range of kWholeShare.
    number = static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }
  return numbers;
}

// The share of the installations that take the release at `now`.
double ShareTaking(const Rollout& rollout, int64_t now, bool interactive = false) {
  int taking = 0;
  for (const uint32_t number : Installations())
    if (DecideRollout(rollout, now, interactive, number) == RolloutVerdict::kTaken) ++taking;
  return static_cast<double>(taking) / kInstallations;
}

// The halt stays 0 and the start is kStart, so the days do spread the share.
Rollout Spread(int64_t days, int64_t percent = 100) {
  Rollout rollout;
  rollout.start = kStart;
  rollout.days = days;
  rollout.percent = percent;
  return rollout;
}

TEST(Rollout, OverDaysTheShareTakingAtDayDIsDOverD) {
  constexpr int kDays = 7;
  for (int day = 0; day <= kDays + 1; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    // Day 8 lies past the span: the elapsed time is clamped to it, so the expected share stays 1.
    const double expected = std::min(1.0, static_cast<double>(day) / kDays);
    EXPECT_NEAR(ShareTaking(Spread(kDays), kStart + day * kSecondsPerDay), expected, kTolerance);
  }
  // Half a day in, a share that has grown by the hour.
  EXPECT_NEAR(ShareTaking(Spread(kDays), kStart + kSecondsPerDay * 7 / 2), 0.5, kTolerance);
  // A negative elapsed time clamps to 0, the reach is 0, and no number lies below 0, so the result
  // is exactly zero.
  EXPECT_EQ(ShareTaking(Spread(kDays), kStart - 3600), 0.0) << "before the publication (a clock behind)";
}

TEST(Rollout, APercentageReachesThatShareAndGrowsWithTheDays) {
  // Percent alone, with no days, applies the whole share at once.
  EXPECT_NEAR(ShareTaking(Spread(0, 30), kStart), 0.30, kTolerance);
  EXPECT_NEAR(ShareTaking(Spread(0, 5), kStart + 100 * kSecondsPerDay), 0.05, kTolerance) << "a canary";
  // 50% of the whole times 5/10 of the days gives 25%.
  EXPECT_NEAR(ShareTaking(Spread(10, 50), kStart + 5 * kSecondsPerDay), 0.25, kTolerance)
      << "half the days of a rollout to half";
  // A reach of kWholeShare exceeds every uint32, so every installation takes the release exactly.
  EXPECT_EQ(ShareTaking(Spread(0, 100), kStart), 1.0);
  EXPECT_EQ(ShareTaking(Spread(0, 0), kStart + 100 * kSecondsPerDay), 0.0);
  // Default fields need no number, so DecideRollout returns kTaken even at time 0.
  EXPECT_EQ(ShareTaking(Rollout{}, 0), 1.0) << "no rollout fields: every installation at once";
}

TEST(Rollout, AnInstallationDecidesTheSameWayEveryTimeAndStaysReachedAsTheShareGrows) {
  const std::vector<uint32_t> numbers = Installations();
  for (size_t i = 0; i < 500; ++i) {
    const uint32_t number = numbers[i];
    const auto taken = [number](const Rollout& rollout, int64_t now) {
      return DecideRollout(rollout, now, false, number) == RolloutVerdict::kTaken;
    };
    bool before = false;
    // The checks run every five hours across the seven-day span, up to hour 165.
    for (int hour = 0; hour <= 7 * 24; hour += 5) {
      const int64_t now = kStart + hour * 3600;
      const bool now_taken = taken(Spread(7), now);
      EXPECT_EQ(now_taken, taken(Spread(7), now)) << "the same decision again";
      // The reach never shrinks as time passes, so a number once below it stays below it.
      EXPECT_TRUE(now_taken || !before) << "a reached installation stays reached";
      before = now_taken;
    }
    // A canary's installation is among those of a larger share.
    if (taken(Spread(0, 5), kStart)) {
      EXPECT_TRUE(taken(Spread(0, 30), kStart));
    }
  }
}

TEST(Rollout, TheUsersOwnCheckTakesItAndAHaltStopsEveryone) {
  Rollout halted = Spread(7);
  halted.halted = kStart + 3600;
  for (const Rollout& rollout : {Spread(7), Spread(0, 0)})
    EXPECT_EQ(ShareTaking(rollout, kStart, true), 1.0) << "an interactive check takes it at once";
  EXPECT_EQ(ShareTaking(halted, kStart + 30 * kSecondsPerDay), 0.0);
  EXPECT_EQ(ShareTaking(halted, kStart + 30 * kSecondsPerDay, true), 0.0) << "even the user's own check";
  Rollout halted_by_hand;
  halted_by_hand.halted = 1;
  EXPECT_EQ(ShareTaking(halted_by_hand, kStart), 0.0) << "any value above 0 halts";
}

TEST(Rollout, TheNumberIsNeededOnlyWhenItDecides) {
  Rollout halted = Spread(7);
  halted.halted = kStart;
  EXPECT_FALSE(RolloutNeedsNumber(Rollout{}, false)) << "an installation without rollouts draws no number";
  EXPECT_FALSE(RolloutNeedsNumber(Spread(7), true));
  EXPECT_FALSE(RolloutNeedsNumber(halted, false));
  EXPECT_TRUE(RolloutNeedsNumber(Spread(7), false));
  EXPECT_TRUE(RolloutNeedsNumber(Spread(0, 99), false));
}

TEST(Rollout, ValuesFromAnyFileStayWithinTheirRange) {
  struct Case {
    const char* what;
    Rollout rollout;
    int64_t now;
    uint64_t reach;
  };
  const auto with = [](int64_t start, int64_t days, int64_t percent) {
    return Rollout{start, days, percent, 0};
  };
  // The days are clamped to 3650, and now lies 3650 × 43200 s past the start, half the span, so
  // the reach is half the whole. For INT64_MIN the subtraction overflows with a negative start, so
  // the elapsed time is the full span. For INT64_MAX the difference is very negative and clamps to
  // 0.
  const Case cases[] = {
      {"a percentage above 100", with(0, 0, 250), kStart, kWholeShare},
      {"a negative percentage", with(0, 0, -5), kStart, 0},
      {"days without a start spread nothing", with(0, 7, 40), kStart, kWholeShare * 40 / 100},
      {"negative days spread nothing", with(kStart, -3, 100), kStart, kWholeShare},
      {"days beyond the most count as the most", with(kStart, INT64_MAX, 100),
       kStart + kMaxRolloutDays * 43200, kWholeShare / 2},
      {"a start far in the past", with(INT64_MIN, 7, 100), kStart, kWholeShare},
      {"a start far in the future", with(INT64_MAX, 7, 100), kStart, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RolloutReach(c.rollout, c.now), c.reach);
  }
  // kWholeShare/8 has part 8192, and (8192·1000 + 32768) >> 16 = 125, which prints as 12.5%.
  EXPECT_EQ(ShareText(kWholeShare / 8), "12.5%");
  // The full share has part 65536, and 65536·1000 still fits in 32 bits, giving 1000, which prints
  // as 100.0%.
  EXPECT_EQ(ShareText(kWholeShare), "100.0%");
  EXPECT_EQ(ShareText(0), "0.0%");
}

TEST(Rollout, GivesCheckCodesOfItsOwnAfterTheExistingOnes) {
  CheckInputs in;
  in.info_downloaded = true;
  in.version_original = 1;
  in.info_stamp = 5;
  in.version_new = 2;
  in.valid_version_match = [] { return true; };
  bool sized = false;
  // The flag records whether the size check ran, that is, whether the check went on to ask the
  // server more.
  in.size_match = [&sized] {
    sized = true;
    return true;
  };
  EXPECT_EQ(CheckCodeOf(in), kCheckOk) << "without rollout fields, as before";
  in.rollout = [] { return RolloutVerdict::kNotYet; };
  sized = false;
  EXPECT_EQ(CheckCodeOf(in), kNotInRollout);
  EXPECT_FALSE(sized) << "an installation the rollout has not reached asks the server nothing more";
  in.rollout = [] { return RolloutVerdict::kHalted; };
  EXPECT_EQ(CheckCodeOf(in), kHalted);
  in.rollout = [] { return RolloutVerdict::kTaken; };
  EXPECT_EQ(CheckCodeOf(in), kCheckOk);
  in.version_new = 1;
  in.rollout = [] { return RolloutVerdict::kHalted; };
  // Versions are compared before the rollout verdict, so a release that is not newer reports
  // kNotHigher even when it is halted.
  EXPECT_EQ(CheckCodeOf(in), kNotHigher) << "the earlier tests come first";
  EXPECT_EQ(CheckReasonText(kCheckOk), "OK");
  EXPECT_EQ(CheckReasonText(kNotInRollout), "Not yet in the rollout");
  EXPECT_EQ(CheckReasonText(kHalted), "Release halted");
  EXPECT_EQ(CheckReasonText(9), "");
}

TEST(Channels, NamesFilesAndTheChannelFollowed) {
  for (const char* valid : {"beta", "Beta-2", "early_access", "x"})
    EXPECT_TRUE(ValidChannelName(valid)) << valid;
  // These invalid names cover the empty name, blanks, separators, dots, a backslash and a byte
  // outside plain letters.
  for (const char* invalid : {"", "be ta", "beta/..", "..", "b.eta", "beta\\x", "\xE4"})
    EXPECT_FALSE(ValidChannelName(invalid)) << invalid;
  EXPECT_FALSE(ValidChannelName(std::string(kMaxChannelLength + 1, 'a')));

  struct Case {
    const char* original;
    const char* package;
    const char* followed;
  };
  // A valid original choice overrides the package, and "Beta" is followed as "beta". An invalid
  // original is ignored and the package decides. With neither, the result is stable.
  const Case cases[] = {
      {"", "", "stable"},           {"", "beta", "beta"},         {"Beta", "", "beta"},
      {"stable", "beta", "stable"}, {"bad name", "beta", "beta"}, {"../x", "", "stable"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FollowedChannel(c.original, c.package), c.followed) << c.original << " / " << c.package;

  // The channel goes before the last extension of the file name part. A name without an extension
  // gets it appended, and stable leaves the name unchanged.
  EXPECT_EQ(ChannelFileName("App.info", "beta"), "App.beta.info");
  EXPECT_EQ(ChannelFileName("App.inform", "beta"), "App.beta.inform");
  EXPECT_EQ(ChannelFileName("App", "beta"), "App.beta");
  EXPECT_EQ(ChannelFileName("v1.2\\App", "beta"), "v1.2\\App.beta") << "a dot of the folder is no extension";
  EXPECT_EQ(ChannelFileName("App.info", "stable"), "App.info");
}

TEST(Channels, ABetaInstallationTakesItsOwnReleaseOrTheStableOneWhenNewerOrAlone) {
  struct Case {
    const char* what;
    bool channel_arrived;
    int32_t channel_version;
    bool stable_arrived;
    int32_t stable_version;
    ChannelRelease expected;
  };
  // A tie in versions keeps the channel's release, and only a strictly newer stable release wins.
  // When neither file arrived, stable is chosen, so its failure is the one reported.
  const Case cases[] = {
      {"the channel's newer release", true, 3, true, 2, ChannelRelease::kChannel},
      {"the same version: the channel's", true, 3, true, 3, ChannelRelease::kChannel},
      {"a newer stable release", true, 3, true, 4, ChannelRelease::kStable},
      {"no channel file: back to stable", false, 0, true, 2, ChannelRelease::kStable},
      {"no stable file", true, 3, false, 0, ChannelRelease::kChannel},
      {"neither: the stable failure counts", false, 0, false, 0, ChannelRelease::kStable},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickChannelRelease(c.channel_arrived, c.channel_version, c.stable_arrived, c.stable_version),
              c.expected)
        << c.what;
}

TEST(ReleaseNotes, TheBuilderWritesOneValueOfTheBoxsTags) {
  // Line ends of any form become <P>, and trailing blanks on each line go. A blank line inside the
  // text stays as an extra <P>, while trailing blank lines are dropped.
  EXPECT_EQ(NotesValue("<B>Version 2</B>\r\n- faster start  \n\n- fixed printing\r\r\n\n"),
            "<B>Version 2</B><P>- faster start<P><P>- fixed printing");
  EXPECT_EQ(NotesValue("\n\n  \nOne line"), "One line") << "blank lines at the start go";
  EXPECT_EQ(NotesValue(""), "");
  // A value containing quotes is wrapped in one more pair, because the INI reading removes only
  // the outermost pair.
  EXPECT_EQ(NotesValue("\"Quoted\" and \"kept\""), "\"\"Quoted\" and \"kept\"\"")
      << "the INI reading takes off the outer pair only";
  EXPECT_EQ(NotesValue("'a' b 'c'"), "\"'a' b 'c'\"");

  // The result is empty when every tag is one the box knows, in either case. Otherwise it is the
  // first tag the box does not know.
  EXPECT_EQ(ForeignNotesTag("<B>New</B><P>\\\\nTab<T>x<p><b>y</b>"), "");
  EXPECT_EQ(ForeignNotesTag("fixed <I>italics</I>"), "<I>");
  EXPECT_EQ(ForeignNotesTag("see <A HREF=\"https://example.com\">here</A>"),
            "<A HREF=\"https://example.com\">");
  EXPECT_EQ(ForeignNotesTag("if a < b and c > d"), "") << "a comparison is no tag";
  EXPECT_EQ(ForeignNotesTag("<<b>x</b>"), "");
}

TEST(ReleaseNotes, ABoxShowsABoundedPartNeverCutInsideATag) {
  struct Case {
    const char* what;
    std::string notes;
    size_t lines;
    size_t chars;
    std::string shown;
    bool cut;
  };
  const Case cases[] = {
      {"short notes whole", "<B>New</B><P>faster", 12, 800, "<B>New</B><P>faster", false},
      {"the line too many goes", "a<P>b<P>c<P>d", 3, 800, "a<P>b<P>c...", true},
      {"\\\\n starts a line too", "a\\\\nb\\\\nc", 2, 800, "a\\\\nb...", true},
      {"cut at the line's last blank", "one two three", 12, 10, "one two...", true},
      {"a blank of an earlier line is not used", "one two<P>threefour", 12, 10, "one two<P>thr...", true},
      {"tags do not count", "<B>ab</B><B>cd</B>", 12, 4, "<B>ab</B><B>cd</B>", false},
      {"an open bold run is closed", "<B>bold words here</B>", 12, 10, "<B>bold words</B>...", true},
      {"a tag at the limit stays whole", "abcd<P>e", 12, 4, "abcd<P>...", true},
  };
  // With a limit of 10 characters, "one two three" would cut inside "three", so it falls back to
  // the last blank, after "two". An open <B> is closed before the cut mark.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShownNotes shown = BoundReleaseNotes(c.notes, c.lines, c.chars);
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.cut, c.cut);
  }
  // The bound holds for long notes: at most so many lines and characters.
  std::string long_notes;
  // A hundred lines with bold tags exceed both the line limit and the character limit.
  for (int i = 0; i < 100; ++i) long_notes += "<B>Fix " + std::to_string(i) + "</B> of a problem seen<P>";
  const ShownNotes shown = BoundReleaseNotes(long_notes);
  EXPECT_TRUE(shown.cut);
  size_t breaks = 0;
  for (size_t at = shown.text.find("<P>"); at != std::string::npos; at = shown.text.find("<P>", at + 1))
    ++breaks;
  // kNotesMaxLines - 1 breaks means exactly kNotesMaxLines lines are shown.
  EXPECT_EQ(breaks, kNotesMaxLines - 1);
  EXPECT_TRUE(shown.text.ends_with(kNotesCutMark));
  // With no blank or tag to fall back on, the cut lands exactly at kNotesMaxChars, followed by the
  // mark.
  EXPECT_EQ(BoundReleaseNotes(std::string(5000, 'x')).text.size(), kNotesMaxChars + kNotesCutMark.size());
}

TEST(ReleaseNotes, FollowTheTextsTheyBelongToBeforeTheRestartQuestion) {
  UpdateTexts texts;
  // Each text carries its own key, so the output shows which texts were used. PROG_NAME is
  // replaced inside the texts but not inside the notes.
  for (int key = 11; key <= 20; ++key) texts.Set(key, "[" + std::to_string(key) + " PROG_NAME]");
  EXPECT_EQ(texts.DownloadText(false, false, "Editor"), "[11 Editor][12 Editor]") << "no notes: as before";
  texts.SetNotes("<B>New</B> PROG_NAME");
  EXPECT_EQ(texts.DownloadText(false, true, "Editor"), "[11 Editor][13 Editor]<P><P><B>New</B> PROG_NAME")
      << "the publisher's words as written";
  EXPECT_EQ(texts.InstallText(true, "Editor"), "[20 Editor]<P><P><B>New</B> PROG_NAME");
  // The notes come before text 17, the restart question, and after text 16.
  EXPECT_EQ(texts.FinishText(true, "Editor"), "[16 Editor]<P><P><B>New</B> PROG_NAME[17 PROG_NAME]");
  EXPECT_EQ(texts.CloseRequest("Editor.exe"), "[15 Editor.exe]");
  // Empty notes leave the text unchanged.
  EXPECT_EQ(WithNotes("text", ""), "text");
}

}  // namespace
