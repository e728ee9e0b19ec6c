// Listing the files folder. Everything the stub could not write back as it
// was given is refused here, before any byte of the output is written.
#include "source_files.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "byte_view.h"
#include "dos_date.h"
#include "file_io.h"
#include "unicode_text.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

// Returns 0 when the write time cannot be read. Otherwise file_clock is converted to system_clock
// and then to time_t, and the result is clamped. With a write time of 2000000000 and latest_date
// 1700000000, the date of 1700000000 is used.
uint32_t DosDateOf(const fs::path& path, std::optional<int64_t> latest_date) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  std::time_t moment = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  if (latest_date && moment > *latest_date) moment = Narrow<std::time_t>(*latest_date);
  return DosDateOfTime(moment);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Collector holds references to the project, the folder, the output vector and the error string,
// so it must not outlive them. Fail sets the error and returns false, so each check can end with
// return Fail(...).
class Collector {
 public:
  Collector(const Project& project, const fs::path& folder, std::optional<int64_t> latest_date,
            std::vector<SourceFile>& files, std::string& error)
      : project_(project), folder_(folder), latest_date_(latest_date), files_(files), error_(error) {}

  bool Run();

 private:
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }
  bool Add(const fs::directory_entry& entry);
  std::string CodePageHint() const;

  const Project& project_;
  const fs::path& folder_;
  std::optional<int64_t> latest_date_;
  std::vector<SourceFile>& files_;
  std::string& error_;
  // Filled by Add. "readme.txt" followed by "README.TXT" fails the emplace, and the message names
  // both files.
  std::map<std::string, std::string> upper_names_;  // name folded to upper case -> name
  // Set by Add when a file matches the engine's name. Run refuses the folder if it stays false.
  bool engine_found_ = false;
};

// If the project text has a code_page line, LineOf's prefix points at it. Otherwise the hint says
// the value is the default and where to set it.
std::string Collector::CodePageHint() const {
  const std::string line = project_.LineOf("package.code_page");
  if (!line.empty()) return line + "code_page = " + std::to_string(project_.code_page);
  return "code page " + std::to_string(project_.code_page) + " is the default; set code_page in [package]";
}

bool Collector::Add(const fs::directory_entry& entry) {
  const std::string shown = ShownPath(entry.path().filename());
  const std::string where = ShownPath(entry.path());
  std::error_code ec;
  // symlink_status, not status, so a link is reported as a link rather than taken as its target.
  const fs::file_status link_status = entry.symlink_status(ec);
  if (ec) return Fail("cannot read " + where + ": " + ec.message());
  if (fs::is_symlink(link_status)) {
    // The target is read only for the message; when reading it fails, "?" is shown.
    const fs::path target = fs::read_symlink(entry.path(), ec);
    return Fail(where + " is a symbolic link (to " + (ec ? "?" : ShownPath(target)) +
                "): the builder packs no links, only plain files; copy the file into the folder");
  }
  if (fs::is_directory(link_status))
    return Fail("sub-folders are not supported (a package holds plain file names): " + shown);
  if (!fs::is_regular_file(link_status))
    return Fail(where +
                " is not a plain file (a device, pipe or socket): the builder packs plain files only");

  const auto name = Utf8ToCodePage(shown, project_.code_page);
  if (!name)
    return Fail("the file name " + Quoted(shown) + " cannot be written in code page " +
                std::to_string(project_.code_page) + " (" + CodePageHint() + "; " + KnownCodePagesText() +
                ")");
  // Checked in UTF-16 as well: a device name with a superscript digit
  // ("COM¹") is one in every code page.
  const auto utf16 = Utf8ToUtf16(shown);
  // A name that fails to convert to UTF-16 counts as not plain, the same as one either check
  // refuses.
  if (!IsPlainFileName(*name) || !utf16 || !IsPlainFileName(std::u16string_view(*utf16)))
    return Fail("not a plain file name for Windows: " + shown);
  // Windows takes names that differ only in case for the same file: the
  // stub would append the second to the first.
  const auto [other, added] = upper_names_.emplace(UpperCaseAscii(*name), shown);
  if (!added)
    return Fail(Quoted(other->second) + " and " + Quoted(shown) + " are the same file name on Windows");

  // The size is read only after every name check has passed.
  const uint64_t size = entry.file_size(ec);
  if (ec) return Fail("cannot read " + where + ": " + ec.message());
  // content stays empty, so this file is packed from its path.
  SourceFile file{*name, shown, entry.path(), size, DosDateOf(entry.path(), latest_date_), std::nullopt};
  // The engine is matched case-insensitively on the UTF-8 name, and the marker is added to the
  // stored name. With arguments "-q", Engine.exe is stored as "Engine.exe* -q". Run's sort finds
  // the engine by this '*'.
  if (SameTextNoCase(shown, project_.engine)) {
    engine_found_ = true;
    file.name += "*" + (project_.engine_arguments.empty() ? "" : " " + project_.engine_arguments);
  }
  files_.push_back(std::move(file));
  return true;
}

bool Collector::Run() {
  // Cleared so the caller's vector holds only this folder's files.
  files_.clear();
  if (folder_.empty()) return Fail("no files folder: give files = FOLDER in [package] or --files FOLDER");
  std::error_code ec;
  const fs::file_status status = fs::status(folder_, ec);
  // fs::status follows links, so a link to a folder is accepted as the files folder. The three
  // messages cover a failed status, something that exists but is not a folder, and a missing path.
  if (ec || !fs::is_directory(status))
    return Fail(project_.LineOf("package.files") + "files folder " + ShownPath(folder_) + ": " +
                (ec                   ? ec.message()
                 : fs::exists(status) ? "not a folder"
                                      : "No such file or directory"));
  fs::directory_iterator it(folder_, ec);
  // increment(ec) rather than ++, so a listing error comes back in ec instead of as an exception.
  // The first file Add refuses stops the listing.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    if (!Add(*it)) return false;
  if (ec) return Fail("cannot list " + ShownPath(folder_) + ": " + ec.message());
  // This check runs after the whole listing, so a refused file is reported before a missing
  // engine.
  if (!engine_found_)
    return Fail(project_.LineOf("package.engine") + "the engine " + project_.engine + " is not in " +
                ShownPath(folder_));
  // Plain files in name order, the engine last.
  std::sort(files_.begin(), files_.end(), [](const SourceFile& a, const SourceFile& b) {
    const bool a_engine = a.name.find('*') != std::string::npos;
    const bool b_engine = b.name.find('*') != std::string::npos;
    return a_engine != b_engine ? b_engine : a.name < b.name;
  });
  return true;
}

}  // namespace

Result<std::vector<SourceFile>> CollectSourceFiles(const Project& project, const fs::path& folder,
                                                   std::optional<int64_t> latest_date) {
  std::vector<SourceFile> files;
  std::string error;
  // The Collector is a temporary that writes into files and error, which outlive it for the whole
  // call.
  if (!Collector(project, folder, latest_date, files, error).Run()) return InputError(error);
  return files;
}

}  // namespace pack
