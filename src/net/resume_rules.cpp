// Pure rules of continuing a download.
#include "net/resume_rules.h"

#include <array>

#include "net/download_rules.h"
#include "util/string_ops.h"

namespace {

// The first line of a record: what it is, and the form it is written in.
constexpr std::string_view kRecordHeading = "Dunvex partial download 1";
// An ETag or a date is short; anything longer is not a sound header value.
constexpr size_t kMaxValidatorLength = 200;
// A record names its address; one longer than this is not kept.
constexpr size_t kMaxUrlLength = 4096;
// The identity of a file is a few numbers.
constexpr size_t kMaxIdentityLength = 64;

// Text that may stand in a header line: printable ASCII, no line break.
bool IsHeaderText(std::string_view text, size_t limit) {
  if (text.empty() || text.size() > limit) return false;
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// A decimal number from 1 to 2^32 - 1, written without a sign or leading
// zeros ("0" alone is 0).
std::optional<uint32_t> ParseCount(std::string_view text) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

Validator ValidatorOf(std::string_view etag, std::string_view last_modified) {
  const std::string_view tag = TrimView(etag);
  // A strong ETag is a quoted string; W/ marks a weak one.
  if (IsHeaderText(tag, kMaxValidatorLength) && tag.size() >= 2 && tag.front() == '"' && tag.back() == '"')
    return {std::string(tag), true};
  const std::string_view date = TrimView(last_modified);
  if (IsHeaderText(date, kMaxValidatorLength)) return {std::string(date), false};
  return {};
}

std::string ResumeRecordText(const ResumeRecord& record) {
  return Concat({kRecordHeading, "\r\nURL=", record.url, "\r\nSize=", std::to_string(record.total),
                 "\r\nStamp=", std::to_string(record.stamp), "\r\n",
                 record.validator.is_etag ? "ETag=" : "Last-Modified=", record.validator.value,
                 "\r\nFile=", record.identity, "\r\n"});
}

std::optional<ResumeRecord> ParseResumeRecord(std::string_view text) {
  if (text.size() > kMaxResumeRecordBytes) return std::nullopt;
  // Each line in its order; a record cut short or with anything more is
  // not one this program wrote.
  static constexpr std::array<std::string_view, 6> kKeys = {"", "URL=", "Size=", "Stamp=", "", "File="};
  std::array<std::string_view, kKeys.size()> values{};
  ResumeRecord record;
  size_t at = 0;
  for (size_t line = 0; line < kKeys.size(); ++line) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(at, end - at);
    at = end + 2;
    if (line == 0) {
      if (value != kRecordHeading) return std::nullopt;
      continue;
    }
    if (line == 4) {
      // The validator line: an ETag or a date.
      record.validator.is_etag = value.starts_with("ETag=");
      const std::string_view key = record.validator.is_etag ? "ETag=" : "Last-Modified=";
      if (!value.starts_with(key)) return std::nullopt;
      values[line] = value.substr(key.size());
      continue;
    }
    if (!value.starts_with(kKeys[line])) return std::nullopt;
    values[line] = value.substr(kKeys[line].size());
  }
  if (at != text.size()) return std::nullopt;
  const std::optional<uint32_t> total = ParseCount(values[2]);
  const std::optional<uint32_t> stamp = ParseCount(values[3]);
  if (!total || *total == 0 || *total == kUnknownSize || !stamp) return std::nullopt;
  if (!IsHeaderText(values[1], kMaxUrlLength) || !IsHeaderText(values[5], kMaxIdentityLength))
    return std::nullopt;
  // The value goes into a request again: it must be what ValidatorOf keeps.
  const Validator validator =
      record.validator.is_etag ? ValidatorOf(values[4], "") : ValidatorOf("", values[4]);
  if (validator.value != values[4] || validator.is_etag != record.validator.is_etag) return std::nullopt;
  record.url = std::string(values[1]);
  record.total = *total;
  record.stamp = *stamp;
  record.validator = validator;
  record.identity = std::string(values[5]);
  return record;
}

std::string ResumeRecordPath(std::string_view target) { return Concat({target, ".resume"}); }

ResumePlan PlanResume(const std::optional<ResumeRecord>& record, std::string_view url, uint64_t kept) {
  ResumePlan plan;
  // Kept bytes of another address, or more than the whole, are no part of
  // this download.
  if (!record || record->url != url || kept == 0 || kept > record->total) return plan;
  plan.offset = static_cast<uint32_t>(kept);
  plan.total = record->total;
  const std::string& value = record->validator.value;
  if (kept < record->total) {
    // If-Range: the rest of the same version, or else the whole new one,
    // in one answer.
    plan.ask = ResumeAsk::kRest;
    plan.headers = Concat({"Range: bytes=", std::to_string(kept), "-\r\nIf-Range: ", value, "\r\n"});
  } else {
    plan.ask = ResumeAsk::kUnchanged;
    plan.headers =
        Concat({record->validator.is_etag ? "If-None-Match: " : "If-Modified-Since: ", value, "\r\n"});
  }
  return plan;
}

std::optional<ContentRange> ParseContentRange(std::string_view text) {
  text = TrimView(text);
  constexpr std::string_view kUnit = "bytes ";
  if (!text.starts_with(kUnit)) return std::nullopt;
  text.remove_prefix(kUnit.size());
  const size_t dash = text.find('-');
  const size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const std::optional<uint32_t> first = ParseCount(text.substr(0, dash));
  const std::optional<uint32_t> last = ParseCount(text.substr(dash + 1, slash - dash - 1));
  const std::optional<uint32_t> complete = ParseCount(text.substr(slash + 1));
  if (!first || !last || !complete || *first > *last || *last >= *complete) return std::nullopt;
  return ContentRange{*first, *last, *complete};
}

ResumeVerdict JudgeResumeAnswer(const ResumePlan& plan, uint32_t status, std::string_view content_range,
                                uint32_t content_length) {
  // A server that ignores the range, or whose version changed, sends the
  // whole file; so does every answer to a request without conditions.
  if (status == 200) return ResumeVerdict::kWhole;
  switch (plan.ask) {
    case ResumeAsk::kWhole:
      return ResumeVerdict::kNotFile;
    case ResumeAsk::kUnchanged:
      if (status == 304) return ResumeVerdict::kTakeKept;
      return status == 206 || status == 416 ? ResumeVerdict::kDiscard : ResumeVerdict::kNotFile;
    case ResumeAsk::kRest:
      break;
  }
  // The file is now shorter than what was kept.
  if (status == 416) return ResumeVerdict::kDiscard;
  if (status != 206) return ResumeVerdict::kNotFile;
  // Exactly the rest of a file of the recorded size, or nothing of it.
  const std::optional<ContentRange> range = ParseContentRange(content_range);
  const uint32_t rest = plan.total - plan.offset;
  if (!range || range->first != plan.offset || range->last != plan.total - 1 ||
      range->complete != plan.total || (content_length != kUnknownSize && content_length != rest))
    return ResumeVerdict::kDiscard;
  return ResumeVerdict::kAppend;
}

bool HeadTellsSize(uint32_t status, uint32_t content_length) {
  return status == 200 && content_length != kUnknownSize;
}

bool WorthARangedSizeRead(uint32_t status) {
  // Gone is gone; any other answer (405 for HEAD, 403 from storage signed
  // for GET alone, a length missing) may still have the file for a GET.
  return status != 404 && status != 410;
}
