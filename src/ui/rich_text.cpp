// Tag parsing and size arithmetic of the rich label. The tags are taken out
// in one pass over the text, however many it holds: the texts come from the
// package and from files on the network.
#include "ui/rich_text.h"

#include <algorithm>
#include <optional>

#include "util/string_ops.h"

namespace {

constexpr std::string_view kOpenTag = "<B>";
constexpr std::string_view kCloseTag = "</B>";

// True when `text` ends with `tag`, ASCII case ignored.
bool EndsWithTag(std::string_view text, std::string_view tag) {
  return text.size() >= tag.size() && SameTextNoCase(text.substr(text.size() - tag.size()), tag);
}

// The bold runs of a text. The rule: take the first "<B>" out of the text,
// then the first "</B>" if it stands after that place, and the text between
// them is a run; again from the start of the text until no "<B>" is left;
// then every "</B>" goes. A "</B>" left before a "<B>" closes nothing and is
// found first, so no run is recorded after one. Taking a tag out closes the
// text up, and what closes up may be a new tag ("<<B>B>").
//
// Searching from the start after every step costs the square of the text; the
// scanner keeps the text in three pieces instead, each character moving
// forward through them once: `done_`, scanned for "<B>" and holding none;
// the rest of `ahead_`, scanned for "</B>" only and holding none; and the
// source from `next_`, not looked at yet.
class BoldRunScanner {
 public:
  explicit BoldRunScanner(std::string_view source) : source_(source) {}

  RichText Parse() {
    RichText result;
    while (TakeOutNextOpen()) {
      if (stray_close_ || CloseStraddlesOpen()) continue;
      const std::optional<size_t> close = FindCloseAhead();
      // A "</B>" right at the open's place makes an empty run: neither is recorded
      // and the "</B>" stays.
      if (!close || *close == 0) continue;
      ahead_.resize(ahead_.size() - kCloseTag.size());
      result.starts.push_back(static_cast<uint16_t>(done_.size()));
      result.ends.push_back(static_cast<uint16_t>(done_.size() + *close));
    }
    result.plain = ReplaceStrNoCase(done_, kCloseTag, "");
    return result;
  }

 private:
  size_t AheadSize() const { return ahead_.size() - ahead_start_; }

  bool Take(char& c) {
    if (ahead_start_ < ahead_.size()) {
      c = ahead_[ahead_start_++];
      return true;
    }
    ahead_.clear();
    ahead_start_ = 0;
    if (next_ == source_.size()) return false;
    c = source_[next_++];
    return true;
  }

  // The i-th character after `done_`, if any.
  std::optional<char> Peek(size_t i) const {
    if (i < AheadSize()) return ahead_[ahead_start_ + i];
    i -= AheadSize();
    if (i < source_.size() - next_) return source_[next_ + i];
    return std::nullopt;
  }

  // Moves characters to `done_` until it ends with "<B>" and takes that out;
  // false when the text holds no more "<B>".
  bool TakeOutNextOpen() {
    for (char c = 0; Take(c);) {
      done_ += c;
      if (EndsWithTag(done_, kCloseTag)) stray_close_ = true;
      if (EndsWithTag(done_, kOpenTag)) {
        done_.resize(done_.size() - kOpenTag.size());
        return true;
      }
    }
    return false;
  }

  // A "</B>" that begins in `done_` and ends after it.
  bool CloseStraddlesOpen() const {
    for (size_t split = 1; split < kCloseTag.size(); ++split) {
      if (!EndsWithTag(done_, kCloseTag.substr(0, split))) continue;
      bool rest_follows = true;
      for (size_t i = split; i < kCloseTag.size() && rest_follows; ++i) {
        const std::optional<char> c = Peek(i - split);
        rest_follows = c && UpperAscii(*c) == kCloseTag[i];
      }
      if (rest_follows) return true;
    }
    return false;
  }

  // Where the first "</B>" after `done_` begins, counted from the end of
  // `done_`; it is then the end of `ahead_`.
  std::optional<size_t> FindCloseAhead() {
    for (;;) {
      if (EndsWithTag(std::string_view(ahead_).substr(ahead_start_), kCloseTag)) {
        return AheadSize() - kCloseTag.size();
      }
      if (next_ == source_.size()) return std::nullopt;
      ahead_ += source_[next_++];
    }
  }

  std::string_view source_;
  size_t next_ = 0;
  std::string ahead_;
  size_t ahead_start_ = 0;
  std::string done_;
  bool stray_close_ = false;  // `done_` holds a "</B>"
};

}  // namespace

RichText ParseRichText(std::string_view source) {
  std::string text = ConvertEscapes(source);
  // The heading mark: the wrappers put one extra "<" in front of a bold heading.
  if (StartsWith("<<b>", text, false)) text.erase(0, 1);
  return BoldRunScanner(text).Parse();
}

int RichTextLineHeight(int tm_height, int tm_external_leading, std::string_view face) {
  return tm_height + tm_external_leading + (SameTextTrimmed(face, "MS PGothic") ? 1 : 0);
}

TextSize MeasureRichLines(std::string_view plain, int line_height,
                          const std::function<int(std::string_view line)>& extent) {
  TextSize size;
  // An empty text still takes one row; a space gives it a width.
  std::string_view rest = plain.empty() ? std::string_view(" ") : plain;
  bool more = true;
  while (more) {
    const size_t brk = rest.find("\r\n");
    std::string_view line = rest;
    if (brk == std::string_view::npos) {
      rest = {};
    } else {
      line = rest.substr(0, brk);
      rest = rest.substr(brk + 2);
    }
    // A break at the very end adds no row; an empty line between two breaks does.
    more = !rest.empty();
    if (line.empty() && rest.empty()) break;
    const int cx = extent(line);
    size.width = std::max(size.width, cx + 10);
    size.height += (cx / kRichTextMaxWidth + 1) * line_height;
  }
  size.width = std::min(size.width, kRichTextMaxWidth);
  return size;
}

void FitRichLabelWidth(int width, int height, const std::function<TextSize(int width)>& resize) {
  int widest_asked = width;
  for (int step = 0; step <= 20; ++step) {
    const TextSize asked = resize(width + 10 * step);
    if (asked.height <= height) return;
    widest_asked = std::max(widest_asked, asked.width);
  }
  resize(widest_asked + 10);
}
