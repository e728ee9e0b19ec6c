// Byte-string helpers used by the lists, the settings readers and the UI texts.
// Texts are ANSI byte strings; only ASCII a-z take part in case folding, so
// bytes from 128 up compare unchanged whatever the code page.
#include "util/string_ops.h"

#include <algorithm>
#include <limits>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// 1-based position of the first occurrence at or after the 0-based offset.
int FindFrom(std::string_view sub, std::string_view text, size_t offset) {
  if (sub.empty() || offset >= text.size()) return 0;
  const size_t found = text.find(sub, offset);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

// Shared body of ReplaceStr and ReplaceStrNoCase. The search runs on `work`
// (the text itself or its folded copy, of the same length); the output takes
// the text's own bytes, so unmatched text keeps its case. One pass, so long
// texts with many hits cost no more than a copy.
std::string ReplaceAll(std::string_view text, std::string_view work, std::string_view old_text,
                       std::string_view new_text) {
  if (old_text.empty() || work.find(old_text) == std::string_view::npos) return std::string(text);
  const size_t old_len = old_text.size();
  std::string result;
  result.reserve(text.size());
  if (!new_text.empty()) {
    // Left to right without overlaps: a replacement never takes part in a
    // later match.
    size_t from = 0;
    for (size_t hit; (hit = work.find(old_text, from)) != std::string_view::npos; from = hit + old_len) {
      result.append(text.substr(from, hit - from));
      result.append(new_text);
    }
    result.append(text.substr(from));
    return result;
  }
  // A removal closes up the text on both sides of it, which may form a new
  // match ("aabb" minus "ab" leaves nothing): the stub removes the first match
  // of the text as it stands, again and again. The kept bytes grow as a stack
  // and a match is dropped as soon as its last byte arrives; what stays below
  // the top never changes, so the first match to end is always the first
  // match of the text as it stands.
  std::string kept_work;
  kept_work.reserve(work.size());
  for (size_t i = 0; i < text.size(); ++i) {
    result.push_back(text[i]);
    kept_work.push_back(work[i]);
    if (work[i] == old_text.back() && std::string_view(kept_work).ends_with(old_text)) {
      result.resize(result.size() - old_len);
      kept_work.resize(kept_work.size() - old_len);
    }
  }
  return result;
}

}  // namespace

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool SameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string ReplaceStr(std::string_view text, std::string_view old_text, std::string_view new_text) {
  return ReplaceAll(text, text, old_text, new_text);
}

std::string ReplaceStrNoCase(std::string_view text, std::string_view old_text, std::string_view new_text) {
  return ReplaceAll(text, UpperCaseAscii(text), UpperCaseAscii(old_text), new_text);
}

std::string ReplaceChar(std::string_view text, char from, char to) {
  std::string result(text);
  if (from != to) std::replace(result.begin(), result.end(), from, to);
  return result;
}

std::string StripChar(std::string_view text, char c, bool any_end, bool once) {
  if (text.size() == 1 && text.front() == c) return std::string();
  if (text.size() < 2) return std::string(text);
  if (!any_end && !(text.front() == c && text.back() == c)) return std::string(text);
  if (once) {
    if (!text.empty() && text.front() == c) text.remove_prefix(1);
    if (!text.empty() && text.back() == c) text.remove_suffix(1);
  } else {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
  }
  return std::string(text);
}

std::string Unquote(std::string_view text) { return StripChar(TrimView(text), '"', true, false); }

std::string TextBefore(std::string_view text, std::string_view sub) {
  const int at = Pos(sub, text);
  return at == 0 ? std::string() : std::string(text.substr(0, static_cast<size_t>(at - 1)));
}

std::string TextAfter(std::string_view text, std::string_view sub) {
  const int at = Pos(sub, text);
  return at == 0 ? std::string() : std::string(text.substr(static_cast<size_t>(at - 1) + sub.size()));
}

std::string ReverseStr(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

int Pos(std::string_view sub, std::string_view text) { return FindFrom(sub, text, 0); }

int LastPos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  const size_t found = text.rfind(sub);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

int ReversePosNoCase(std::string_view sub, std::string_view text) {
  return PosNoCase(ReverseStr(sub), ReverseStr(text));
}

bool EndsWith(std::string_view suffix, std::string_view text) {
  return suffix.size() <= text.size() && SameTextNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool StartsWith(std::string_view prefix, std::string_view text, bool ignore_case) {
  if (prefix.empty() || prefix.size() > text.size()) return false;
  const std::string_view head = text.substr(0, prefix.size());
  return ignore_case ? SameTextNoCase(head, prefix) : head == prefix;
}

bool SameTextTrimmed(std::string_view a, std::string_view b) {
  return SameTextNoCase(TrimView(a), TrimView(b));
}

int PosNoCase(std::string_view sub, std::string_view text) {
  return Pos(UpperCaseAscii(sub), UpperCaseAscii(text));
}

int PosFrom(std::string_view sub, std::string_view text, int start) {
  const size_t offset = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
  return FindFrom(sub, text, offset);
}

int PosFromNoCase(std::string_view sub, std::string_view text, int start) {
  return PosFrom(UpperCaseAscii(sub), UpperCaseAscii(text), start);
}

std::string PadLeft(std::string_view text, int width, char fill) {
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return std::string(text);
  std::string result(static_cast<size_t>(width) - text.size(), fill);
  result.append(text);
  return result;
}

std::string ZeroPad(std::string_view text, int width) { return PadLeft(text, width, '0'); }

std::string IntToZeroPad(int64_t value, int width) { return ZeroPad(std::to_string(value), width); }

std::string Concat(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text += part;
  return text;
}

std::string IfThenStr(bool condition, std::string_view a, std::string_view b) {
  return std::string(condition ? a : b);
}

std::string BoolToText(bool value) { return value ? "TRUE" : "FALSE"; }

std::string ConvertEscapes(std::string_view text) {
  std::string result = ReplaceStr(text, "\\\\n", "\r\n");
  result = ReplaceStr(result, "\\\\t", "\t");
  result = ReplaceStrNoCase(result, "<P>", "\r\n");
  return ReplaceStrNoCase(result, "<T>", "\t");
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  text = TrimView(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number: its range holds the magnitude of INT64_MIN.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}
