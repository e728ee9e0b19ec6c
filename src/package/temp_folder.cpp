// Win32 side of the temporary folders.
#include "package/temp_folder.h"

#include "package/file_info.h"
#include "package/temp_space.h"
#include "util/files.h"
#include "util/text_format.h"

namespace {

// Free bytes of a fixed drive as a folder there sees them, or nullopt when the
// drive is not fixed or a file cannot be written to it.
std::optional<double> MeasureDrive(char letter) {
  const std::string root = std::string(1, letter) + ":\\";
  if (::GetDriveTypeA(root.c_str()) != DRIVE_FIXED) return std::nullopt;
  std::string probe = std::string(1, letter) + ":\\TEMP";
  // An existing TEMP folder is never touched: the probe goes inside it.
  if (DirExists(probe)) probe += "\\TEMP" + RandomText(100000, 10000);
  ForceDirectories(probe);
  WriteToFile(probe + "\\~aa.tmp", "aa");
  std::optional<double> free_bytes;
  if (FileExists(probe + "\\~aa.tmp")) free_bytes = DiskFreeBytes(probe);
  DeleteTree(probe, true);
  return free_bytes;
}

}  // namespace

TempFolders::TempFolders(std::string own_path) : own_path_(std::move(own_path)) {}

const std::string& TempFolders::TempFolder() {
  if (!temp_) {
    const std::string folder = setup::TempFolderName(TempDir(true), FileDosDate(own_path_));
    if (DirExists(folder)) DeleteTree(folder, true);
    ForceDirectories(folder);
    temp_ = folder;
  }
  return *temp_;
}

void TempFolders::DeleteTempFolder() {
  if (temp_) DeleteTree(*temp_, true);
}

bool TempFolders::FindAlternativeTempDrive() {
  if (!alternative_searched_) {
    alternative_searched_ = true;
    const std::optional<double> free_bytes[3] = {MeasureDrive('C'), MeasureDrive('D'), MeasureDrive('E')};
    const std::string temp_path = TempDir(true);
    const char temp_drive = temp_path.empty() ? '\0' : temp_path[0];
    if (const std::optional<char> best = setup::AlternativeTempDrive(temp_drive, free_bytes)) {
      std::string base = std::string(1, *best) + ":\\TEMP";
      if (DirExists(base)) base += "\\TEMP";
      alternative_base_ = base;
    }
  }
  return !alternative_base_.empty();
}

const std::string& TempFolders::AlternativeTempFolder() {
  if (alternative_.empty() && !alternative_base_.empty()) {
    const std::string folder = alternative_base_ + "_" + RandomText(100000, 10000);
    if (DirExists(folder)) DeleteTree(folder, true);
    ForceDirectories(folder);
    alternative_ = folder;
  }
  return alternative_;
}

void TempFolders::DeleteAlternativeTempFolder() {
  if (!alternative_.empty()) DeleteTree(alternative_, true);
}

bool TempSpaceOK(const std::string& folder, const TGFileInfo& package) {
  return package.RequiredSpace(folder) < DiskFreeBytes(folder) && DirExists(folder);
}
