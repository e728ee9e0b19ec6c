// The temporary folders of a setup run: the "SETUP_" folder under the system
// temporary path, and an alternative "TEMP" folder on the fixed drive with
// the most room when the temporary path's drive is short of it. Each run
// owns one TempFolders object; every folder is made on first use and kept
// for the object's life.
//
// A run writes only into folders it created itself. A folder of the same
// name found on the disk (left by an earlier run, or planted: a link to
// another folder, a program held open inside it) is never written into: it
// is emptied and removed, without following any link, and made anew; when
// that cannot be done completely, the run makes a fresh folder of its own
// beside it.
#pragma once

#include <optional>
#include <string>

class TGFileInfo;

class TempFolders {
 public:
  // The folder's name comes from the file time of `own_path`.
  explicit TempFolders(std::string own_path);

  // The disk-span copy runs in the folder its starter made and copied it
  // into, named on its command line (kSpanTempFolderSwitch). The folder is
  // taken only when it is the folder the copy itself lies in, a "SETUP_"
  // folder directly under the system temporary path, and no link; true then.
  bool AdoptStartersFolder(const std::string& folder);

  // The run's folder, made on first use (see above); no trailing backslash.
  // Empty when no folder could be made.
  const std::string& TempFolder();
  // Deletes the temporary folder when this object made or adopted it.
  void DeleteTempFolder();

  // Measures C:, D: and E: once (a probe folder with a small file on each
  // fixed drive) and keeps the result; true when another drive has more
  // room than the temporary path's drive.
  bool FindAlternativeTempDrive();
  // The alternative base + "_" + a random number, created on first use;
  // empty when there is no alternative base or no folder could be made.
  const std::string& AlternativeTempFolder();
  // Removes the alternative folder when this object made one.
  void DeleteAlternativeTempFolder();

 private:
  std::string own_path_;
  std::optional<std::string> temp_;
  bool alternative_searched_ = false;
  std::string alternative_base_;
  std::optional<std::string> alternative_;
};

// The package's required space fits the folder's free space, and the folder
// exists.
bool TempSpaceOK(const std::string& folder, const TGFileInfo& package);
