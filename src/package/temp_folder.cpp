// Win32 side of the temporary folders.
#include "package/temp_folder.h"

#include <windows.h>

#include "package/file_info.h"
#include "package/temp_space.h"
#include "util/file_writer.h"
#include "util/files.h"
#include "util/path_ops.h"
#include "util/string_ops.h"
#include "util/text_format.h"
#include "util/trace.h"

namespace {

// Fresh names tried beside a folder that cannot be used.
constexpr int kFreshNameTries = 20;

std::string RandomNumber() { return RandomText(100000, 10000); }

// A folder this process made: CreateDirectory succeeds only for a name that
// did not exist, so nobody else's folder or link is ever taken for ours.
bool CreateOwnFolder(const std::string& folder) {
  return ::CreateDirectoryA(folder.c_str(), nullptr) != FALSE;
}

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes `folder` ours: created when missing; a folder found there is emptied
// and removed first (DeleteTree follows no link) and made anew. A link, a
// file, or a folder that cannot be emptied completely is left alone: false.
bool ClaimFolder(const std::string& folder) {
  const DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (IsLink(attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    DeleteTree(folder, true);
  }
  return CreateOwnFolder(folder);
}

// `base` when it can be claimed, else base + "_" + a random number that
// this process created; empty when neither worked.
std::string OwnFolder(const std::string& base) {
  if (ClaimFolder(base)) return base;
  for (int i = 0; i < kFreshNameTries; ++i) {
    const std::string fresh = Concat({base, "_", RandomNumber()});
    if (CreateOwnFolder(fresh)) return fresh;
  }
  TraceStep({" ==== no temporary folder could be made beside ", base});
  return {};
}

// Free bytes of a fixed drive as a folder there sees them, or nullopt when the
// drive is not fixed or a file cannot be written to it. The probe folder and
// its file are made by this process and removed again.
std::optional<double> MeasureDrive(char letter) {
  const std::string root = Concat({std::string(1, letter), ":\\"});
  if (::GetDriveTypeA(root.c_str()) != DRIVE_FIXED) return std::nullopt;
  std::string probe = Concat({std::string(1, letter), ":\\TEMP"});
  // An existing TEMP folder is never touched: the probe goes inside it.
  if (!CreateOwnFolder(probe)) {
    probe += "\\TEMP" + RandomNumber();
    if (!CreateOwnFolder(probe)) return std::nullopt;
  }
  const std::string file = Concat({probe, "\\~aa.tmp"});
  std::optional<double> free_bytes;
  {
    FileWriter writer(file, FileWriter::Mode::kCreateNew);
    if (writer.Append("aa", 2)) free_bytes = DiskFreeBytes(probe);
  }
  ::DeleteFileA(file.c_str());
  ::RemoveDirectoryA(probe.c_str());
  return free_bytes;
}

}  // namespace

TempFolders::TempFolders(std::string own_path) : own_path_(std::move(own_path)) {}

bool TempFolders::AdoptStartersFolder(const std::string& folder) {
  if (temp_ || folder.empty()) return false;
  const std::string name = FileNamePart(folder);
  const bool adoptable = SameTextNoCase(folder, FolderOfFile(own_path_)) &&
                         SameTextNoCase(FolderOfFile(folder), TempDir(false)) &&
                         UpperCaseAscii(name).starts_with("SETUP_") && DirExists(folder) &&
                         !IsLink(::GetFileAttributesA(folder.c_str()));
  if (!adoptable) {
    TraceStep({" ==== not the starter's temporary folder: ", folder});
    return false;
  }
  temp_ = folder;
  return true;
}

const std::string& TempFolders::TempFolder() {
  if (!temp_) {
    const std::string temp_path = TempDir(true);
    // The system's temporary folder itself may be missing on a fresh profile.
    if (!temp_path.empty()) ForceDirectories(temp_path);
    temp_ = temp_path.empty() ? "" : OwnFolder(setup::TempFolderName(temp_path, FileDosDate(own_path_)));
  }
  return *temp_;
}

void TempFolders::DeleteTempFolder() {
  if (temp_ && !temp_->empty()) DeleteTree(*temp_, true);
}

bool TempFolders::FindAlternativeTempDrive() {
  if (!alternative_searched_) {
    alternative_searched_ = true;
    const std::optional<double> free_bytes[3] = {MeasureDrive('C'), MeasureDrive('D'), MeasureDrive('E')};
    const std::string temp_path = TempDir(true);
    const char temp_drive = temp_path.empty() ? '\0' : temp_path[0];
    if (const std::optional<char> best = setup::AlternativeTempDrive(temp_drive, free_bytes)) {
      std::string base = Concat({std::string(1, *best), ":\\TEMP"});
      if (DirExists(base)) base += "\\TEMP";
      alternative_base_ = base;
    }
  }
  return !alternative_base_.empty();
}

const std::string& TempFolders::AlternativeTempFolder() {
  if (!alternative_) {
    alternative_ = "";
    if (!alternative_base_.empty()) {
      ForceDirectories(FolderOfFile(alternative_base_));
      for (int i = 0; i < kFreshNameTries && alternative_->empty(); ++i) {
        const std::string fresh = Concat({alternative_base_, "_", RandomNumber()});
        if (CreateOwnFolder(fresh)) alternative_ = fresh;
      }
    }
  }
  return *alternative_;
}

void TempFolders::DeleteAlternativeTempFolder() {
  if (alternative_ && !alternative_->empty()) DeleteTree(*alternative_, true);
}

bool TempSpaceOK(const std::string& folder, const TGFileInfo& package) {
  return package.RequiredSpace(folder) < DiskFreeBytes(folder) && DirExists(folder);
}
