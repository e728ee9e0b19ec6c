// Composing the update's texts.
#include "agent/update_texts.h"

#include "agent/release_notes.h"
#include "util/string_ops.h"

namespace {

std::string WithName(const std::string& text, std::string_view program_name) {
  return ReplaceStr(text, "PROG_NAME", program_name);
}

}  // namespace

void UpdateTexts::Set(int key, std::string text) {
  // Keys outside 11 to 20 are dropped without notice, so Set(99, ...) changes nothing, and a text
  // never set stays empty.
  if (key >= kFirstUpdateText && key < kFirstUpdateText + static_cast<int>(texts_.size()))
    texts_[static_cast<size_t>(key - kFirstUpdateText)] = std::move(text);
}

const std::string& UpdateTexts::Text(int key) const {
  // The index is key minus 11, so s11 sits at 0 and s20 at 9; every caller in this file passes a
  // key in that range.
  return texts_[static_cast<size_t>(key - kFirstUpdateText)];
}

std::string UpdateTexts::DownloadText(bool forced, bool install_confirmation,
                                      std::string_view program_name) const {
  // For example, forced with install confirmation picks s19, and neither picks s12.
  const int second = forced ? (install_confirmation ? 19 : 18) : (install_confirmation ? 13 : 12);
  // PROG_NAME is replaced before the notes are appended, so the notes keep any PROG_NAME as
  // written.
  return WithNotes(WithName(Text(11) + Text(second), program_name), notes_);
}

std::string UpdateTexts::InstallText(bool forced, std::string_view program_name) const {
  return WithNotes(WithName(Text(forced ? 20 : 14), program_name), notes_);
}

std::string UpdateTexts::CloseRequest(std::string_view program_file_name) const {
  return WithName(Text(15), program_file_name);
}

std::string UpdateTexts::FinishText(bool restart_question, std::string_view program_name) const {
  std::string text = WithNotes(WithName(Text(16), program_name), notes_);
  // s17 is appended after the replacement, so its PROG_NAME stays.
  if (restart_question) text += Text(17);
  return text;
}
