// TGFileInfo: reading a package's trailer and header lists and answering
// questions about them.
#include "package/file_info.h"

#include "package/language_selection.h"
#include "ui/language_names.h"
#include "util/delimited_list.h"
#include "util/path_ops.h"
#include "util/scrambled.h"
#include "util/string_ops.h"

namespace {

enum AgentItem { kUpdateURL, kInfoFileName, kAgentExeName, kProductToken, kHiddenSetup };
// Positions of the items in the web list, in stored order: item 4 is the setup size kept as text,
// for example "52428800".
enum WebItem { kWebURL, kWebSetupFileName, kAlwaysDownload, kWebToken, kWebSetupSize };

// Returns item `item` of `list`, passed through DecodeHeaderField only when `descramble` is set,
// otherwise exactly as stored.
std::string Token(const std::string& list, int item, bool descramble) {
  std::string stored = SUB::Item(list, item);
  return descramble ? DecodeHeaderField(stored) : stored;
}

}  // namespace

TGFileInfo::TGFileInfo(const std::string& path) {
  // Read replaces the whole trailer, so this version only survives when the file cannot be opened,
  // matching the default constructor.
  trailer_.version = 2;
  if (auto file = OpenFileForReading(path)) Read(*file);
}

TGFileInfo::TGFileInfo(ByteSource& file) { Read(file); }

void TGFileInfo::Read(ByteSource& file) {
  trailer_ = package::ReadTrailer(file);
  // The lists are replaced only when ReadHeaderLists yields a value; otherwise they stay empty, so
  // every item accessor gives empty text and every "1" test gives false.
  if (auto lists = package::ReadHeaderLists(file, trailer_)) lists_ = std::move(*lists);
}

double TGFileInfo::RequiredSpaceForClusterSize(uint64_t cluster_size) const {
  // The needed space comes from the trailer's space table; the test table {1,...,9} gives 5 for a
  // 4096-byte cluster and 1 for cluster size 0.
  return double(package::SpaceForClusterSize(trailer_.space_table, cluster_size));
}

std::string TGFileInfo::UpdateURL() const { return SUB::Item(lists_.agent_list, kUpdateURL); }
std::string TGFileInfo::InfoFileName() const {
  // Only the file-name part is kept, so "sub\\Info.v1.txt" gives "Info.v1.txt".
  return FileNamePart(SUB::Item(lists_.agent_list, kInfoFileName));
}
std::string TGFileInfo::AgentExeName() const { return SUB::Item(lists_.agent_list, kAgentExeName); }
std::string TGFileInfo::ProductToken(bool descramble) const {
  return Token(lists_.agent_list, kProductToken, descramble);
}
// Only the exact text "1" counts as true; a missing item reads as empty and gives false.
bool TGFileInfo::HiddenSetup() const { return SUB::Item(lists_.agent_list, kHiddenSetup) == "1"; }

std::string TGFileInfo::WebURL() const { return SUB::Item(lists_.web_list, kWebURL); }
std::string TGFileInfo::WebSetupFileName() const { return SUB::Item(lists_.web_list, kWebSetupFileName); }
bool TGFileInfo::AlwaysDownload() const { return SUB::Item(lists_.web_list, kAlwaysDownload) == "1"; }
std::string TGFileInfo::WebToken(bool descramble) const {
  return Token(lists_.web_list, kWebToken, descramble);
}
std::string TGFileInfo::WebSetupSize() const { return SUB::Item(lists_.web_list, kWebSetupSize); }

std::string TGFileInfo::Option(std::string_view key) const {
  return SUB::Value(lists_.options_list, key, "");
}

std::string TGFileInfo::LangString(std::string_view key, std::string_view fallback) const {
  // The section is chosen on the first call and cached in language_, so later calls keep it.
  return language_.LangString(lists_.language_block, UserLanguageName(), key, fallback);
}

// Text that is not a number falls back to the same default as a missing key, so FontSize gives 8
// for "big".
int TGFileInfo::Charset() const { return int(ParseInt64(LangString("Charset", "0")).value_or(0)); }
int TGFileInfo::FontSize() const { return int(ParseInt64(LangString("FontSize", "8")).value_or(8)); }
std::string TGFileInfo::FontName() const { return LangString("FontName", "Tahoma"); }
