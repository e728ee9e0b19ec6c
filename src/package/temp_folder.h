// The temporary folders of a setup run: the "SETUP_" folder under the system
// temporary path, and an alternative "TEMP" folder on the fixed drive with
// the most room when the temporary path's drive is short of it. Each run
// owns one TempFolders object; every folder is made on first use and kept
// for the object's life.
#pragma once

#include <optional>
#include <string>

class TGFileInfo;

class TempFolders {
 public:
  // The folder's name comes from the file time of `own_path`, so a relaunched
  // copy with the same file time finds its starter's folder.
  explicit TempFolders(std::string own_path);

  // Made on first use: an existing folder of that name is deleted first,
  // then the folder is created with its parents. No trailing backslash.
  const std::string& TempFolder();
  // Deletes the temporary folder when this object made it.
  void DeleteTempFolder();

  // Measures C:, D: and E: once (a probe folder with a small file on each
  // fixed drive) and keeps the result; true when another drive has more
  // room than the temporary path's drive.
  bool FindAlternativeTempDrive();
  // The alternative base + "_" + a random number, created on first use.
  const std::string& AlternativeTempFolder();
  // Removes the alternative folder when this object made one.
  void DeleteAlternativeTempFolder();

 private:
  std::string own_path_;
  std::optional<std::string> temp_;
  bool alternative_searched_ = false;
  std::string alternative_base_;
  std::string alternative_;
};

// The package's required space fits the folder's free space, and the folder
// exists.
bool TempSpaceOK(const std::string& folder, const TGFileInfo& package);
