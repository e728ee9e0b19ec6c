// An output file written under a temporary name beside its final path and
// renamed over it only when complete: a failed build (a full disk, a bad
// input found late) leaves the previous file untouched.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "pack_error.h"

namespace pack {

// Who may read an output: anyone the folder lets, or its owner alone (a
// private key).
enum class Readers { kAny, kOwnerOnly };

class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path final_path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~OutputFile();

  // Creates the temporary file (replacing one left by an interrupted build).
  // Every failure is a write error naming the final path.
  Status Create(Readers readers = Readers::kAny);
  Status Write(const void* data, size_t size);
  Status WriteAt(uint64_t offset, const void* data, size_t size);
  // Writes out what is buffered, so that the temporary file can be read back.
  Status Flush();
  // Closes the file and renames it to the final path.
  Status Commit();

  const std::filesystem::path& FinalPath() const { return final_path_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_path_; }
  uint64_t Size() const { return size_; }

 private:
  PackError Failed(const std::string& what) const;

  std::filesystem::path final_path_;
  std::filesystem::path temporary_path_;
  File file_;
  uint64_t size_ = 0;
  bool committed_ = false;
};

// Refuses (a usage error) an output that is one of the input files (the same
// file by any name) or lies in one of the input folders.
Status CheckOutputIsNoInput(const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& inputs,
                            const std::vector<std::filesystem::path>& input_folders);

// The temporary name beside a final path.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& final_path);

}  // namespace pack
