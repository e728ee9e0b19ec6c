// The placeholder expansion. Its order is part of its meaning: a text that
// uses the old folder names ("<Application Folder>") loses the new ones, and
// placeholders inside a value that an earlier step put in are expanded by the
// later steps.
#include "env/placeholder_expansion.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "env/date_placeholder.h"
#include "util/delimited_list.h"
#include "util/string_ops.h"

namespace {

constexpr std::string_view kDatePlaceholder = "<Date=";

// Values the update agent has no use for; they go.
constexpr std::string_view kRemoved[] = {
    "<EnteredUserName>",         "<EnteredCompanyName>", "<EnteredSerialNum>",
    "<EnteredStartProgramMenu>", "<VendorCompanyName>",  "<ProjectName>",
    "<ProgramDescriptiveName>",  "<ProgramVersion>",     "<SelectedLanguage>",
};

constexpr std::pair<std::string_view, SystemName> kNames[] = {
    {"<LoggedUserName>", SystemName::kLoggedOnUser},        {"<UserName>", SystemName::kRegisteredOwner},
    {"<CompanyName>", SystemName::kRegisteredOrganization}, {"<ComputerName>", SystemName::kComputer},
    {"<CurrentDomainName>", SystemName::kUserDomain},
};

using FolderRow = std::pair<std::string_view, SystemFolder>;

constexpr FolderRow kOldSystemFolders[] = {{"<Windows Directory>", SystemFolder::kWindows},
                                           {"<System Directory>", SystemFolder::kSystem},
                                           {"<System16 Directory>", SystemFolder::kSystem16}};

constexpr FolderRow kSystemFolders[] = {{"<WinDir>", SystemFolder::kWindows},
                                        {"<WinSysDir>", SystemFolder::kSystem},
                                        {"<WinSys32Dir>", SystemFolder::kSystem},
                                        {"<WinSys16Dir>", SystemFolder::kSystem16}};

// Drives ("C:\") and disks ("C:") of folders.
constexpr std::pair<std::string_view, size_t> kDriveForms[] = {{"Drive>", 3}, {"Disk>", 2}};
constexpr std::pair<std::string_view, SystemFolder> kDriveFolders[] = {
    {"<Win", SystemFolder::kWindows}, {"<WinSys", SystemFolder::kSystem}, {"<Origin", SystemFolder::kOrigin}};

constexpr FolderRow kNamedFolders[] = {
    {"<StartMenuDir>", SystemFolder::kStartMenu},
    {"<ProgramFilesDir>", SystemFolder::kProgramFiles},
    {"<CommonFilesDir>", SystemFolder::kCommonFiles},
    {"<FontDir>", SystemFolder::kFonts},
    {"<SrcDir>", SystemFolder::kProgram},
    {"<OriginDir>", SystemFolder::kOrigin},
    {"<TempDir>", SystemFolder::kTemp},
    {"<ServiceDir>", SystemFolder::kProgram},
    {"<UserDir>", SystemFolder::kUser},
    {"<UserAppDataDir>", SystemFolder::kUserAppData},
    {"<UserLocalAppDataDir>", SystemFolder::kUserLocalAppData},
    {"<MyDocumentsDir>", SystemFolder::kMyDocuments},
    {"<UserStartMenuDir>", SystemFolder::kUserStartMenu},
    {"<UserStartProgramMenuDir>", SystemFolder::kUserStartProgramMenu},
    {"<UserDesktopDir>", SystemFolder::kUserDesktop},
    {"<DocumentsAndSettingsDir>", SystemFolder::kDocumentsAndSettings},
    {"<AllUsersDir>", SystemFolder::kAllUsers},
    {"<AllUsersAppDataDir>", SystemFolder::kAllUsersAppData},
    {"<AllUsersDocumentsDir>", SystemFolder::kAllUsersDocuments},
    {"<AllUsersStartMenuDir>", SystemFolder::kAllUsersStartMenu},
    {"<AllUsersStartProgramMenuDir>", SystemFolder::kAllUsersStartProgramMenu},
    {"<AllUsersDesktopDir>", SystemFolder::kAllUsersDesktop},
};

void Replace(std::string& text, std::string_view name, std::string_view value) {
  text = ReplaceStrNoCase(text, name, value);
}

void Remove(std::string& text, std::string_view name) { Replace(text, name, ""); }

// Whether the path ends at index `next` of the text, so that a folder that
// stands before it takes no backslash: at the end of the text, before a
// blank, or before the character that encloses the whole text (a quote).
bool PathEndsAt(const std::string& text, size_t next) {
  if (next >= text.size()) return true;
  const char c = text[next];
  return c == ' ' || (c == text.front() && c == text.back() && c != '<' && !IsAsciiLetter(c));
}

// The folder rule: every occurrence becomes the folder, followed by a
// backslash unless the first occurrence ends its path.
void ReplaceFolder(std::string& text, std::string_view name, const std::string& folder) {
  const int at = PosNoCase(name, text);
  if (at == 0) return;
  const bool ends = PathEndsAt(text, static_cast<size_t>(at) - 1 + name.size());
  Replace(text, name, ends ? folder : Concat({folder, "\\"}));
}

bool HasRelativePart(std::string_view text) {
  return text.find("\\..") != std::string_view::npos || text.find("..\\") != std::string_view::npos;
}

// The separator SUB::FreeSeparator picks for items holding the bytes
// counted; character 0 when every candidate occurs.
char FreeSeparatorFor(const std::array<size_t, 256>& counts) {
  std::string present(1, '\0');
  for (size_t c = 1; c < counts.size(); ++c) {
    if (counts[c] > 0) present += static_cast<char>(c);
  }
  return SUB::FreeSeparator(present).front();
}

}  // namespace

void PlaceholderExpansion::SetBaseFolders(std::string install, std::string common, std::string auxiliary) {
  install_ = std::move(install);
  common_ = std::move(common);
  auxiliary_ = std::move(auxiliary);
}

std::string PlaceholderExpansion::ExpandPlaceholders(std::string_view text) {
  std::string result(text);
  if (result.find('<') != std::string::npos) {
    ExpandDate(result);
    ExpandNames(result);
    const std::string before_folders = result;
    ExpandFolders(result, before_folders);
    // Folders joined with a backslash to a text that had one already.
    if (result != before_folders) result = CleanPath(result, system_.LeadBytes());
  }
  return FullPaths(result);
}

// The first "<Date=" followed somewhere by ">" and a known letter; any other
// stays as it is.
void PlaceholderExpansion::ExpandDate(std::string& text) {
  const int at = PosNoCase(kDatePlaceholder, text);
  if (at == 0 || PosFrom(">", text, at) <= at) return;
  const size_t start = static_cast<size_t>(at) - 1;
  const size_t letter = start + kDatePlaceholder.size();
  if (letter >= text.size()) return;
  const std::optional<std::string> date = DatePlaceholderText(text[letter], system_.Now());
  // The placeholder, its letter and the character after the letter (">").
  if (date) text.replace(start, kDatePlaceholder.size() + 2, *date);
}

void PlaceholderExpansion::ExpandNames(std::string& text) {
  // Names are asked for only when they are used: the domain lookup may wait
  // for the network.
  for (const auto& [name, which] : kNames) {
    if (PosNoCase(name, text) > 0) Replace(text, name, system_.Name(which));
  }
  Replace(text, "<LastExecutableExitCode>", "0");
  Replace(text, "<ReqFreeDiskSpaceMB>", "0");
  for (std::string_view name : kRemoved) Remove(text, name);
}

void PlaceholderExpansion::ExpandFolders(std::string& text, const std::string& before_folders) {
  Remove(text, "<UnInstallExePath>");
  if (PosNoCase("<RunTimeDir_", text) > 0) {
    for (int n = 1; n <= 8; ++n) ReplaceFolder(text, Concat({"<RunTimeDir_", std::to_string(n), ">"}), "");
  }

  ReplaceFolder(text, "<Application Folder>", install_);
  ReplaceFolder(text, "<Common Folder>", common_);
  ReplaceFolder(text, "<Auxiliary Folder>", auxiliary_);
  for (const auto& [name, which] : kOldSystemFolders) ReplaceFolder(text, name, Folder(which));

  // A text written with the old names (or with run-time folders) loses the
  // installation's new names.
  if (text != before_folders) Remove(text, "<InstallDir>");
  if (text != before_folders) Remove(text, "<InstallCommonDir>");
  if (text != before_folders) Remove(text, "<InstallAuxDir>");
  Remove(text, "<AbsoluteDir>");
  ReplaceFolder(text, "<InstallDir>", install_);
  ReplaceFolder(text, "<InstallCommonDir>", common_);
  ReplaceFolder(text, "<InstallAuxDir>", auxiliary_);
  Remove(text, "<AbsoluteDir>");

  for (const auto& [name, which] : kSystemFolders) ReplaceFolder(text, name, Folder(which));
  for (const auto& [form, length] : kDriveForms) {
    Replace(text, Concat({"<Install", form}), install_.substr(0, std::min(length, install_.size())));
    for (const auto& [prefix, which] : kDriveFolders) {
      const std::string folder = Folder(which);
      Replace(text, std::string(prefix) + std::string(form),
              folder.substr(0, std::min(length, folder.size())));
    }
  }
  for (const auto& [name, which] : kNamedFolders) ReplaceFolder(text, name, Folder(which));
}

// Relative parts made full: of each item of a list that starts with "," or
// "|", else of the whole text.
std::string PlaceholderExpansion::FullPaths(const std::string& text) {
  if (!HasRelativePart(text)) return text;
  if ((text.front() == ',' || text.front() == '|') && SUB::Count(text) >= 1) return FullPathItems(text);
  return system_.FullPath(text);
}

// Each item with a relative part is replaced as SUB::SetItem replaces it,
// but the list is split and joined once, so long lists cost no more than
// short ones: SetItem rebuilds the list on every replacement and moves to
// the first free separator (SUB::FreeSeparator) as soon as the separator in
// hand occurs in an item. Counting the items' bytes tells the same.
std::string PlaceholderExpansion::FullPathItems(const std::string& list) {
  char separator = list.front();
  std::vector<std::string> items;
  for (size_t start = 1, end; (end = list.find(list.front(), start)) != std::string::npos; start = end + 1)
    items.push_back(list.substr(start, end - start));
  std::array<size_t, 256> counts{};
  for (const std::string& item : items) {
    for (char c : item) ++counts[static_cast<unsigned char>(c)];
  }
  for (std::string& item : items) {
    if (!HasRelativePart(item)) continue;
    std::string full = system_.FullPath(item);
    for (char c : item) --counts[static_cast<unsigned char>(c)];
    for (char c : full) ++counts[static_cast<unsigned char>(c)];
    item = std::move(full);
    if (separator == '\0' || counts[static_cast<unsigned char>(separator)] > 0)
      separator = FreeSeparatorFor(counts);
  }
  std::string result(1, separator);
  for (const std::string& item : items) {
    result += item;
    result += separator;
  }
  return result;
}
