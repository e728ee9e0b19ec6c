// A release's notes: the INFO file's value and the part a box shows.
#include "agent/release_notes.h"

#include "util/string_ops.h"

namespace {

// Only kShown pieces count toward the character limit, and kLineBreak starts a new line. The bold
// pieces only switch the bold state that a cut must close.
enum class Piece { kShown, kLineBreak, kBoldOpen, kBoldClose };

// When any_case is set, the text matches in any letter case; the backslash sequences match only
// exactly.
struct Tag {
  std::string_view text;
  Piece piece;
  bool any_case;
};
// The box's tags; a tab shows as one character.
constexpr Tag kTags[] = {
    {"\\\\n", Piece::kLineBreak, false}, {"\\\\t", Piece::kShown, false}, {"<P>", Piece::kLineBreak, true},
    {"<T>", Piece::kShown, true},        {"<B>", Piece::kBoldOpen, true}, {"</B>", Piece::kBoldClose, true},
};
// A foreign tag is looked for only this far after its "<".
constexpr size_t kLongestTag = 64;

// The default is one ordinary shown character.
struct PieceAt {
  Piece piece = Piece::kShown;
  size_t length = 1;
};

// The tags are tried in order and the first match wins. Its length lets the caller skip the whole
// tag, so a cut never falls inside one. For example, "<b>x" at 0 gives kBoldOpen with length 3.
PieceAt PieceOf(std::string_view notes, size_t at) {
  const std::string_view rest = notes.substr(at);
  for (const Tag& tag : kTags) {
    if (rest.size() < tag.text.size()) continue;
    const std::string_view head = rest.substr(0, tag.text.size());
    if (tag.any_case ? SameTextNoCase(head, tag.text) : head == tag.text) return {tag.piece, tag.text.size()};
  }
  return {};
}

// For example, "<B>ab cd" cut at 6 with bold open gives "<B>ab</B>...", because the trailing blank
// is dropped before the close and the mark are added.
ShownNotes CutAt(std::string_view notes, size_t at, bool bold_open) {
  std::string text(notes.substr(0, at));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (bold_open) text += "</B>";
  text += kNotesCutMark;
  return {text, true};
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

// The walk goes piece by piece, counting lines and shown characters. Blank remembers the last
// space of the current line and whether bold was open there, so that a cut there can close it. The
// blank is reset at each line break, so a cut never reaches back into an earlier line.
ShownNotes BoundReleaseNotes(std::string_view notes, size_t max_lines, size_t max_chars) {
  size_t lines = 1;
  size_t shown = 0;
  bool bold = false;
  // The last blank of the current line, where a cut in the line goes.
  size_t blank = std::string_view::npos;
  bool bold_at_blank = false;
  for (size_t at = 0; at < notes.size();) {
    const PieceAt piece = PieceOf(notes, at);
    switch (piece.piece) {
      case Piece::kLineBreak:
        if (lines >= max_lines) return CutAt(notes, at, bold);
        ++lines;
        blank = std::string_view::npos;
        break;
      case Piece::kBoldOpen:
        bold = true;
        break;
      case Piece::kBoldClose:
        bold = false;
        break;
      case Piece::kShown:
        // This is reached on the character after the limit. With "ab cd" and max_chars 4, the "d"
        // arrives with shown at 4 and the last blank at 2, so the result is "ab...". With
        // max_chars 2, the space arrives at 2 and the cut gives "ab...".
        if (shown >= max_chars) {
          // A word that ends right at the limit stays whole.
          if (notes[at] == ' ' || blank == std::string_view::npos) return CutAt(notes, at, bold);
          return CutAt(notes, blank, bold_at_blank);
        }
        ++shown;
        if (notes[at] == ' ') {
          blank = at;
          bold_at_blank = bold;
        }
        break;
    }
    at += piece.length;
  }
  // Everything fit, so the notes come back whole and are not marked as cut.
  return {std::string(notes), false};
}

std::string WithNotes(std::string_view text, std::string_view notes) {
  if (notes.empty()) return std::string(text);
  return Concat({text, "<P><P>", notes});
}

std::string NotesValue(std::string_view file_text) {
  std::string value;
  std::string pending_breaks;
  size_t at = 0;
  // The at == size case is still read as a final empty line. The break further down ends the loop.
  while (at <= file_text.size()) {
    size_t end = file_text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(at, end - at);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // Blank lines count only between lines of text.
    if (line.empty()) {
      // Blank lines before the first text are dropped. Later ones wait in pending_breaks and are
      // written only if more text follows, so "a\n\nb\n\n" gives "a<P><P>b".
      if (!value.empty()) pending_breaks += "<P>";
    } else {
      if (!value.empty()) value += "<P>" + pending_breaks;
      pending_breaks.clear();
      value += line;
    }
    if (end == file_text.size()) break;
    // CRLF counts as one line end, while a lone CR or LF each ends a line.
    at = end + (file_text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // For example, 'hi' becomes "'hi'", so that the reading of the INI file leaves the inner quotes.
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    value = "\"" + value + "\"";
  return value;
}

// Each "<" is tried in turn, and the candidate ends at the next "<" or ">". A candidate is skipped
// when it does not close with ">", is longer than kLongestTag, or has no letter or "/" after "<".
// It is also skipped when the whole of it is one of the box's tags, so "<b>" passes and "<I>" is
// returned.
std::string ForeignNotesTag(std::string_view notes) {
  for (size_t open = notes.find('<'); open != std::string_view::npos; open = notes.find('<', open + 1)) {
    const size_t close = notes.find_first_of("<>", open + 1);
    if (close == std::string_view::npos || notes[close] != '>' || close - open > kLongestTag) continue;
    const std::string_view tag = notes.substr(open, close - open + 1);
    const char first = tag.size() > 2 ? tag[1] : ' ';
    if (!IsAsciiLetter(first) && first != '/') continue;
    if (PieceOf(tag, 0).length == tag.size()) continue;
    return std::string(tag);
  }
  return {};
}
