// The decisions of a download that continues what an earlier attempt kept:
// which version of the file the server had (its validator), the record kept
// beside the partial file, the request that asks for the rest, what the
// answer to it means, and how the size of a file is learnt without its body.
// Pure, so that the host build tests them; every text here may come from a
// server or from a file anyone could have changed, and is checked before it
// goes into a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What identifies the version of a file the server sent: a strong ETag, else
// the Last-Modified date, as the server wrote them. A request for the rest
// carries it, and the server sends only the rest of that same version.
struct Validator {
  std::string value;  // empty: the answer named no version a request could carry
  bool is_etag = false;
};
// A weak ETag (W/"...") cannot ask for a range; neither can a header with
// characters that do not belong in one, or one too long to be sound.
Validator ValidatorOf(std::string_view etag, std::string_view last_modified);

// The record kept beside a partial file (ResumeRecordPath): where the file
// came from, its whole size, the validator of its version, and which file
// on disk the partial file was when it was created.
struct ResumeRecord {
  std::string url;
  uint32_t total = 0;  // the file's whole size; never 0
  uint32_t stamp = 0;  // the packed Last-Modified date, which names the partial file
  Validator validator;
  std::string identity;  // the partial file's identity on its volume
};
// The record is read back with at most this many bytes.
inline constexpr uint32_t kMaxResumeRecordBytes = 8192;
std::string ResumeRecordText(const ResumeRecord& record);
// nullopt for anything that is not a whole, sound record.
std::optional<ResumeRecord> ParseResumeRecord(std::string_view text);
// target + ".resume".
std::string ResumeRecordPath(std::string_view target);

// What the next request asks for.
enum class ResumeAsk {
  kWhole,      // the whole file: nothing kept that may be continued
  kRest,       // the rest after the kept bytes, if the version is the same
  kUnchanged,  // every byte is kept: whether the version is still the same
};
struct ResumePlan {
  ResumeAsk ask = ResumeAsk::kWhole;
  uint32_t offset = 0;  // bytes kept
  uint32_t total = 0;   // the whole size, as recorded
  std::string headers;  // the request's extra header lines, each ending with CR LF
};
// `record`: the one found beside the target; `kept`: the size of the partial
// file it names, 0 when that file is missing or is not the one recorded.
ResumePlan PlanResume(const std::optional<ResumeRecord>& record, std::string_view url, uint64_t kept);

// A Content-Range header: "bytes FIRST-LAST/COMPLETE".
struct ContentRange {
  uint32_t first = 0, last = 0, complete = 0;
};
// nullopt unless every part is there, in bounds and in order.
std::optional<ContentRange> ParseContentRange(std::string_view text);

// What an answer to the plan's request means.
enum class ResumeVerdict {
  kWhole,     // status 200: the whole file, which starts over whatever was kept
  kAppend,    // the rest of the kept version: appended to the partial file
  kTakeKept,  // the kept file is the server's version, whole
  kDiscard,   // an answer that does not fit what was kept: it goes, and the next attempt starts over
  kNotFile,   // not the file at all: the status is the error
};
// `content_length`: kUnknownSize when the header is absent.
ResumeVerdict JudgeResumeAnswer(const ResumePlan& plan, uint32_t status, std::string_view content_range,
                                uint32_t content_length);

// The size query asks with HEAD first; when that does not tell the size
// (a server that refuses HEAD, or answers it without a length), it reads one
// byte with a range request, whose Content-Range tells the whole size.
// Not for a file the server says is not there.
bool HeadTellsSize(uint32_t status, uint32_t content_length);
bool WorthARangedSizeRead(uint32_t status);
// The request of that read.
inline constexpr char kFirstByteOnly[] = "Range: bytes=0-0\r\n";
