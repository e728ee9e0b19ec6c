// A release's notes: what changed, in the tag language of the agent's boxes
// (bold "<B>" ... "</B>", line breaks "<P>", tabs "<T>"), carried in the
// INFO file as one value and shown after the download, install and finish
// texts. A box shows a bounded part of them; the rest is cut, and the full
// page (when the publisher gives one) is a button away. Pure: the builder
// writes the value from a notes file, the agent bounds what it shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The INFO file's keys (section NewSetup).
inline constexpr char kReleaseNotesKey[] = "ReleaseNotes";
inline constexpr char kReleaseNotesUrlKey[] = "ReleaseNotesURL";

// The ".original" file's text (section AutoUpdate) of the button that opens
// the page of the full notes, and its default.
inline constexpr char kNotesLinkText[] = "s36";
inline constexpr char kNotesLinkDefault[] = "Release notes";

// What a box shows of the notes at most: lines (each "<P>" or "\\n" starts
// one) and characters as shown (tags do not count). Twelve lines of the
// box's width keep a box with its prompt well inside a small screen.
inline constexpr size_t kNotesMaxLines = 12;
inline constexpr size_t kNotesMaxChars = 800;
// The INFO file's value is read through the agent's 10240-character buffer.
inline constexpr size_t kMaxNotesValue = 10240;
// Marks notes that go on beyond the cut.
inline constexpr std::string_view kNotesCutMark = "...";

struct ShownNotes {
  std::string text;
  bool cut = false;
};

// The notes as a box shows them: whole when they fit; otherwise cut before
// the line or at the last blank before the character that is too many
// (never inside a tag), a bold run left open closed, and the cut mark
// added.
ShownNotes BoundReleaseNotes(std::string_view notes, size_t max_lines = kNotesMaxLines,
                             size_t max_chars = kNotesMaxChars);

// A text with the notes after it, a blank line between; the text alone
// when there are none.
std::string WithNotes(std::string_view text, std::string_view notes);

// The INFO file's value for a notes file's text (any line ends): its lines,
// without trailing blanks and without blank lines at the start and end,
// joined by "<P>". A value the INI reading would take quotes off keeps them
// inside a further pair.
std::string NotesValue(std::string_view file_text);

// The first angle-bracket tag in the notes that is none of the box's ("<I>",
// "<A HREF=...>"): the box would show it as written. Empty when there is
// none.
std::string ForeignNotesTag(std::string_view notes);
