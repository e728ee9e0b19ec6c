// Kept partial downloads on Win32.
#include "net/kept_download.h"

#include "net/download_rules.h"
#include "util/files.h"
#include "util/path_ops.h"
#include "util/string_ops.h"
#include "util/win32_handle.h"

KeptDownload FindKeptDownload(const std::string& target) {
  KeptDownload kept;
  kept.record = ParseResumeRecord(ReadFileText(ResumeRecordPath(target), kMaxResumeRecordBytes));
  if (!kept.record) return kept;
  kept.partial = TemporaryPath(target, kept.record->total, kept.record->stamp);
  kept.file = FileWriter(kept.partial, FileWriter::Mode::kAppendPlain);
  // Another file in the partial file's place, or one that grew beyond the
  // bounds of a 32-bit size, is not continued.
  const uint64_t size = kept.file.IsOpen() ? FileSize64(kept.file.Handle()) : 0;
  if (kept.file.Identity() != kept.record->identity || size > kept.record->total) {
    kept.file.Close();
    return kept;
  }
  kept.size = size;
  return kept;
}

void DeleteLeftovers(const std::string& target) {
  const std::string name = FileNamePart(target);
  const std::string folder = target.substr(0, target.size() - name.size());
  WIN32_FIND_DATAA found{};
  const FindHandle search(::FindFirstFileA(Concat({target, ".*"}).c_str(), &found));
  if (!search) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0 &&
        IsLeftoverName(name, found.cFileName))
      ::DeleteFileA((folder + found.cFileName).c_str());
  } while (::FindNextFileA(search.Get(), &found));
}

FileWriter StartPartialFile(const std::string& target, const std::string& partial,
                            const ResumeRecord& record) {
  DeleteLeftovers(target);
  // Always new: nothing of that name (a leftover that could not go, or a
  // link planted to lead the bytes elsewhere) is written through.
  FileWriter file(partial, FileWriter::Mode::kCreateNew);
  if (!file.IsOpen()) return file;
  // Only a file of known size and version can be continued; a record that
  // cannot be written leaves a download that starts over next time.
  if (record.total == kUnknownSize || record.validator.value.empty()) return file;
  ResumeRecord written = record;
  written.identity = file.Identity();
  if (written.identity.empty()) return file;
  FileWriter(ResumeRecordPath(target), FileWriter::Mode::kCreateNew).Append(ResumeRecordText(written));
  return file;
}

bool TakePartialFile(const std::string& partial, const std::string& target) {
  if (!::MoveFileExA(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  ::DeleteFileA(ResumeRecordPath(target).c_str());
  return true;
}
