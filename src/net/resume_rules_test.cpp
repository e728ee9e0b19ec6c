// The pure rules of continuing a download: validators, the kept record read
// back from a file anyone could have changed, the request for the rest and
// what each answer to it means; and the attempts with their pauses.
#include "net/resume_rules.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "net/download_attempts.h"
#include "net/download_rules.h"

namespace {

// The address every sample record and plan uses; the "another address" case differs from it only
// in host, to show that a record kept for a different URL is not continued.
constexpr char kUrl[] = "http://example.test/Setup2.exe";

// A record as it would be kept for a strong ETag; a total of 1000 gives the tests a whole size to
// split, such as 400 or 500 bytes kept with 600 or 500 left to ask for.
ResumeRecord SampleRecord() {
  ResumeRecord record;
  record.url = kUrl;
  record.total = 1000;
  record.stamp = 123456;
  record.validator = {"\"6775-3e8\"", true};
  record.identity = "5a000000-0-a7205d";
  return record;
}

// Each case gives ValidatorOf an ETag and a Last-Modified header and expects the chosen value and
// kind: a sound strong ETag wins and is trimmed of surrounding spaces, the date is used only when
// the ETag cannot be, and an empty value means no validator may be sent.
TEST(ResumeRules, ValidatorsThatMayAskForARange) {
  const struct {
    std::string etag, last_modified, value;
    bool is_etag;
  } cases[] = {
      {"\"67751220-2dc6c0\"", "Wed, 01 Jan 2025 10:00:00 GMT", "\"67751220-2dc6c0\"", true},
      {" \"x\" ", "", "\"x\"", true},
      // A weak ETag cannot ask for a range: the date can.
      {"W/\"x\"", "Wed, 01 Jan 2025 10:00:00 GMT", "Wed, 01 Jan 2025 10:00:00 GMT", false},
      {"unquoted", "", "", false},
      {"", "", "", false},
      // Nothing that would end a header line or start another.
      {"\"a\r\nX-Evil: 1\"", "Wed\r\nX: 1", "", false},
      {std::string(300, '"'), "", "", false},
  };
  // Labels any failure with the ETag under test, since several cases share an empty date.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.etag);
    const Validator v = ValidatorOf(c.etag, c.last_modified);
    EXPECT_EQ(v.value, c.value);
    EXPECT_EQ(v.is_etag, c.is_etag);
  }
}

// Writes a record, checks its exact text, and reads it back field by field for both validator
// kinds; then edits the good text one piece at a time and expects every edit refused.
TEST(ResumeRules, RecordReadsBackOnlyWhenWholeAndSound) {
  const ResumeRecord record = SampleRecord();
  const std::string text = ResumeRecordText(record);
  EXPECT_EQ(text,
            "Dunvex partial download 1\r\nURL=http://example.test/Setup2.exe\r\nSize=1000\r\nStamp=123456\r\n"
            "ETag=\"6775-3e8\"\r\nFile=5a000000-0-a7205d\r\n");
  const auto back = ParseResumeRecord(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url, record.url);
  EXPECT_EQ(back->total, 1000u);
  EXPECT_EQ(back->stamp, 123456u);
  EXPECT_EQ(back->validator.value, record.validator.value);
  EXPECT_TRUE(back->validator.is_etag);
  EXPECT_EQ(back->identity, record.identity);
  // A date validator must come back with is_etag false and the date unchanged, so a record can
  // tell If-Range which kind it carries.
  ResumeRecord dated = record;
  dated.validator = {"Wed, 01 Jan 2025 10:00:00 GMT", false};
  const auto dated_back = ParseResumeRecord(ResumeRecordText(dated));
  ASSERT_TRUE(dated_back);
  EXPECT_FALSE(dated_back->validator.is_etag);
  EXPECT_EQ(dated_back->validator.value, "Wed, 01 Jan 2025 10:00:00 GMT");

  // Replaces the first occurrence of `from` in the good text; every `from` below occurs there, and
  // each refused case differs from a sound record by this one edit, so a refusal points at that
  // edit alone.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  // Refused: empty text, the last CR LF cut off, an extra key, another version in the first line,
  // sizes of 0, the unknown-size value, one past 32 bits, a leading zero or a sign, a stamp that
  // is not a number, a weak ETag, a tab inside the ETag, an unknown key in its place, a control
  // byte in the URL, an empty file identity, a key in other letter case, and text one byte over
  // kMaxResumeRecordBytes.
  const std::string refused[] = {
      "",
      text.substr(0, text.size() - 2),  // cut short
      text + "More=1\r\n",
      replaced("Dunvex partial download 1", "Dunvex partial download 2"),
      replaced("Size=1000", "Size=0"),
      replaced("Size=1000", "Size=4294967295"),  // the value that means "unknown"
      replaced("Size=1000", "Size=4294967296"),
      replaced("Size=1000", "Size=01000"),
      replaced("Size=1000", "Size=-1000"),
      replaced("Stamp=123456", "Stamp=x"),
      replaced("ETag=\"6775-3e8\"", "ETag=W/\"6775-3e8\""),
      replaced("ETag=\"6775-3e8\"", "ETag=\"a\tb\""),
      replaced("ETag=", "Date="),
      replaced("URL=", "URL=\x01"),
      replaced("File=5a000000-0-a7205d", "File="),
      replaced("URL=", "Url="),
      std::string(kMaxResumeRecordBytes + 1, 'x'),
  };
  for (const std::string& bad : refused) EXPECT_FALSE(ParseResumeRecord(bad)) << bad;
  // Only the suffix is added, so the record sits beside the target with its drive and backslashes
  // kept.
  EXPECT_EQ(ResumeRecordPath("C:\\T\\s.exe"), "C:\\T\\s.exe.resume");
}

// A record is continued only when its URL matches and the kept size lies between 1 and its total:
// 500 of 1000 asks from byte 500 with If-Range carrying the validator, 1000 of 1000 asks only
// whether the version is unchanged, and 0 or 1001 start over with no extra headers.
TEST(ResumeRules, WhatTheNextRequestAsksFor) {
  const ResumeRecord record = SampleRecord();
  ResumeRecord dated = record;
  dated.validator = {"Wed, 01 Jan 2025 10:00:00 GMT", false};
  const struct {
    const char* name;
    std::optional<ResumeRecord> record;
    std::string url;
    uint64_t kept;
    ResumeAsk ask;
    uint32_t offset;
    std::string headers;
  } cases[] = {
      {"nothing kept", std::nullopt, kUrl, 0, ResumeAsk::kWhole, 0, ""},
      {"no record", std::nullopt, kUrl, 500, ResumeAsk::kWhole, 0, ""},
      {"another address", record, "http://other.test/Setup2.exe", 500, ResumeAsk::kWhole, 0, ""},
      {"partial file missing or not ours", record, kUrl, 0, ResumeAsk::kWhole, 0, ""},
      {"more than the whole", record, kUrl, 1001, ResumeAsk::kWhole, 0, ""},
      {"half", record, kUrl, 500, ResumeAsk::kRest, 500, "Range: bytes=500-\r\nIf-Range: \"6775-3e8\"\r\n"},
      {"half, dated", dated, kUrl, 1, ResumeAsk::kRest, 1,
       "Range: bytes=1-\r\nIf-Range: Wed, 01 Jan 2025 10:00:00 GMT\r\n"},
      {"all", record, kUrl, 1000, ResumeAsk::kUnchanged, 1000, "If-None-Match: \"6775-3e8\"\r\n"},
      {"all, dated", dated, kUrl, 1000, ResumeAsk::kUnchanged, 1000,
       "If-Modified-Since: Wed, 01 Jan 2025 10:00:00 GMT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ResumePlan plan = PlanResume(c.record, c.url, c.kept);
    EXPECT_EQ(plan.ask, c.ask);
    EXPECT_EQ(plan.offset, c.offset);
    EXPECT_EQ(plan.headers, c.headers);
  }
}

// A one-byte range still yields the whole size, which is what the size query reads. Each bad text
// lacks a part, uses an asterisk, has last before first or at complete, names another unit, has a
// complete size over 32 bits, or has spaces or parts out of order.
TEST(ResumeRules, ContentRanges) {
  const auto range = ParseContentRange("bytes 500-999/1000");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 500u);
  EXPECT_EQ(range->last, 999u);
  EXPECT_EQ(range->complete, 1000u);
  EXPECT_EQ(ParseContentRange(" bytes 0-0/12345 ")->complete, 12345u);
  for (const char* bad :
       {"", "bytes */1000", "bytes 5-4/1000", "bytes 0-1000/1000", "items 0-1/2", "bytes 0-1/", "bytes -1/2",
        "bytes 0-1/99999999999", "bytes 0 - 1/2", "bytes 1/2-3"})
    EXPECT_FALSE(ParseContentRange(bad)) << bad;
}

// Plans are built as in real use: no record gives kWhole, 400 of 1000 kept gives kRest, all 1000
// kept gives kUnchanged. A 206 is appended only when it starts at the kept offset, ends at total
// minus 1, names the recorded size and, if a length is given, carries exactly the rest
// (400-999/1000 with 600); other 206 and 416 answers to a continued plan are discarded; 200 always
// means the whole file.
TEST(ResumeRules, WhatAnAnswerMeans) {
  const ResumeRecord record = SampleRecord();
  const ResumePlan whole = PlanResume(std::nullopt, kUrl, 0);
  const ResumePlan rest = PlanResume(record, kUrl, 400);
  const ResumePlan unchanged = PlanResume(record, kUrl, 1000);
  const struct {
    const char* name;
    // Held by reference; the three plans above outlive the table.
    const ResumePlan& plan;
    uint32_t status;
    const char* range;
    uint32_t length;
    ResumeVerdict verdict;
  } cases[] = {
      {"a plain download", whole, 200, "", 1000, ResumeVerdict::kWhole},
      {"a range nobody asked for", whole, 206, "bytes 0-9/1000", 10, ResumeVerdict::kNotFile},
      {"not modified, unasked", whole, 304, "", kUnknownSize, ResumeVerdict::kNotFile},
      {"missing", whole, 404, "", 100, ResumeVerdict::kNotFile},
      {"the rest", rest, 206, "bytes 400-999/1000", 600, ResumeVerdict::kAppend},
      {"the rest without a length", rest, 206, "bytes 400-999/1000", kUnknownSize, ResumeVerdict::kAppend},
      // The server ignores ranges, or the version changed: the whole file.
      {"ranges ignored or file changed", rest, 200, "", 1200, ResumeVerdict::kWhole},
      {"another start", rest, 206, "bytes 0-999/1000", 1000, ResumeVerdict::kDiscard},
      {"not to the end", rest, 206, "bytes 400-899/1000", 500, ResumeVerdict::kDiscard},
      {"another whole size", rest, 206, "bytes 400-1199/1200", 800, ResumeVerdict::kDiscard},
      {"a length that does not fit", rest, 206, "bytes 400-999/1000", 601, ResumeVerdict::kDiscard},
      {"no range", rest, 206, "", 600, ResumeVerdict::kDiscard},
      {"shorter now", rest, 416, "bytes */300", kUnknownSize, ResumeVerdict::kDiscard},
      {"gone", rest, 404, "", 100, ResumeVerdict::kNotFile},
      {"server failure", rest, 503, "", 100, ResumeVerdict::kNotFile},
      {"kept file current", unchanged, 304, "", kUnknownSize, ResumeVerdict::kTakeKept},
      {"kept file replaced", unchanged, 200, "", 1000, ResumeVerdict::kWhole},
      {"a range for a complete file", unchanged, 206, "bytes 0-9/1000", 10, ResumeVerdict::kDiscard},
      {"gone since", unchanged, 410, "", 0, ResumeVerdict::kNotFile},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JudgeResumeAnswer(c.plan, c.status, c.range, c.length), c.verdict) << c.name;
}

// HEAD tells the size only on 200 with a known length, 0 included for an empty file; the length of
// a 405 answer is its own page. The one-byte read is tried after success or a refusal such as 403,
// 405 or 501, never after 404 or 410, which say the file is not there.
TEST(ResumeRules, TheSizeQueryReadsOneByteOnlyWhenHeadDoesNotTell) {
  EXPECT_TRUE(HeadTellsSize(200, 12345));
  EXPECT_TRUE(HeadTellsSize(200, 0));
  EXPECT_FALSE(HeadTellsSize(200, kUnknownSize));
  EXPECT_FALSE(HeadTellsSize(405, 150));  // the length of the refusal's page
  for (uint32_t status : {200u, 403u, 405u, 501u}) EXPECT_TRUE(WorthARangedSizeRead(status)) << status;
  for (uint32_t status : {404u, 410u}) EXPECT_FALSE(WorthARangedSizeRead(status)) << status;
}

// No pause before the first attempt; from 2000 ms before the second the pause doubles, and for
// attempt 1000 it is expected to be 2000 << 16. Only a broken transfer is tried again, and only
// while the attempt number is below kDownloadAttempts.
TEST(DownloadAttempts, PausesGrowAndOnlyBrokenTransfersAreTriedAgain) {
  EXPECT_EQ(PauseBeforeAttempt(2), 2000u);
  EXPECT_EQ(PauseBeforeAttempt(3), 4000u);
  EXPECT_EQ(PauseBeforeAttempt(4), 8000u);
  EXPECT_EQ(PauseBeforeAttempt(1), 0u);
  EXPECT_EQ(PauseBeforeAttempt(1000), 2000u << 16);
  DownloadReport broken;
  broken.broken = true;
  const DownloadReport final_failure;
  EXPECT_TRUE(TryAgain(Outcome::Failed("cut"), broken, 1));
  EXPECT_TRUE(TryAgain(Outcome::Failed("cut"), broken, kDownloadAttempts - 1));
  EXPECT_FALSE(TryAgain(Outcome::Failed("cut"), broken, kDownloadAttempts));
  EXPECT_FALSE(TryAgain(Outcome::Failed("404"), final_failure, 1));
  EXPECT_FALSE(TryAgain(Outcome::Declined(), broken, 1));
  EXPECT_FALSE(TryAgain(Outcome::Done(), final_failure, 1));
}

// Plays the attempts of a script: each a result, a broken flag and the bytes
// it took over.
class ScriptedAttempts : public DownloadAttemptHost {
 public:
  // A nonzero resumed_from is what makes the run check the finished file: the resumed step leads
  // to a "hash" event, the whole step does not.
  struct Step {
    Outcome outcome;
    bool broken = false;
    uint64_t resumed_from = 0;
  };
  // One step is taken per Attempt, and each case expects the deque empty at the end, so the run
  // must make exactly the scripted attempts.
  std::deque<Step> steps;
  // One answer per hash check, in order; a case must script as many as the run will ask for.
  std::deque<bool> resumed_right;
  // When set, Pause returns false, which the run takes as an abort and ends Declined.
  bool abort_in_pause = false;
  // Every call in order, compared whole with the case's expected list.
  std::vector<std::string> events;

  Outcome Attempt(DownloadReport& report) override {
    events.push_back("attempt");
    Step step = steps.front();
    steps.pop_front();
    report.broken = step.broken;
    report.resumed_from = step.resumed_from;
    return step.outcome;
  }
  // Records the wait, the number of the attempt that follows and the broken outcome's text, such
  // as "pause 2000 before 2: cut".
  bool Pause(uint32_t milliseconds, int next, const Outcome& broken) override {
    events.push_back("pause " + std::to_string(milliseconds) + " before " + std::to_string(next) + ": " +
                     broken.text());
    return !abort_in_pause;
  }
  bool ResumedFileRight() override {
    events.push_back("hash");
    const bool right = resumed_right.front();
    resumed_right.pop_front();
    return right;
  }
};

// Checks the final kind and the exact order of calls: a cut is paused and tried again, a final
// status stops at once, four cuts use up every attempt, a resumed file that fails its check is
// fetched whole with no pause, and an abort during the pause ends Declined.
TEST(DownloadAttempts, AttemptsOfOneRun) {
  using Step = ScriptedAttempts::Step;
  // Only cut is broken; gone fails without breaking, so its failure is final.
  const Step cut{Outcome::Failed("cut"), true, 0};
  const Step gone{Outcome::Failed("404"), false, 0};
  const Step whole{Outcome::Done(), false, 0};
  // Differs from whole only in having continued from 500 kept bytes.
  const Step resumed{Outcome::Done(), false, 500};
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> resumed_right;
    bool abort_in_pause;
    Outcome::Kind kind;
    std::vector<std::string> events;
  } cases[] = {
      {"at once", {whole}, {}, false, Outcome::Kind::kDone, {"attempt"}},
      {"a status is final", {gone}, {}, false, Outcome::Kind::kFailed, {"attempt"}},
      {"cut, then resumed",
       {cut, resumed},
       {true},
       false,
       Outcome::Kind::kDone,
       {"attempt", "pause 2000 before 2: cut", "attempt", "hash"}},
      {"cut every time",
       {cut, cut, cut, cut},
       {},
       false,
       Outcome::Kind::kFailed,
       {"attempt", "pause 2000 before 2: cut", "attempt", "pause 4000 before 3: cut", "attempt",
        "pause 8000 before 4: cut", "attempt"}},
      {"a wrong file put together is fetched whole",
       {resumed, whole},
       {false},
       false,
       Outcome::Kind::kDone,
       {"attempt", "hash", "attempt"}},
      {"aborted while waiting",
       {cut},
       {},
       true,
       Outcome::Kind::kDeclined,
       {"attempt", "pause 2000 before 2: cut"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAttempts host;
    host.steps.assign(c.steps.begin(), c.steps.end());
    host.resumed_right.assign(c.resumed_right.begin(), c.resumed_right.end());
    host.abort_in_pause = c.abort_in_pause;
    EXPECT_EQ(DownloadWithAttempts(host).kind(), c.kind);
    EXPECT_EQ(host.events, c.events);
    EXPECT_TRUE(host.steps.empty()) << "every scripted attempt was made";
  }
}

}  // namespace
