// Writing through a temporary file beside the final one; the rename is the
// only step that touches the final path.
#include "output_file.h"

#include <cerrno>
#include <system_error>

namespace pack {

namespace fs = std::filesystem;

fs::path TemporaryPathFor(const fs::path& final_path) {
  fs::path temporary = final_path;
  temporary += ".dunvex-tmp";
  return temporary;
}

OutputFile::OutputFile(fs::path final_path)
    : final_path_(std::move(final_path)), temporary_path_(TemporaryPathFor(final_path_)) {}

OutputFile::~OutputFile() {
  if (committed_) return;
  file_.reset();
  std::error_code ignored;
  fs::remove(temporary_path_, ignored);
}

bool OutputFile::Failed(const std::string& what, std::string& error) {
  error = what + " " + ShownPath(final_path_) + ": " + LastErrorReason();
  return false;
}

bool OutputFile::Create(std::string& error) {
  file_ = OpenFile(temporary_path_, "wb");
  if (file_) return true;
  const int reason = errno;
  const fs::path folder = final_path_.parent_path();
  std::error_code ec;
  error = "cannot create " + ShownPath(final_path_) + ": " + std::generic_category().message(reason);
  if (!folder.empty() && !fs::is_directory(folder, ec))
    error += " (the folder " + ShownPath(folder) + " does not exist)";
  return false;
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
  if (size > 0 && std::fwrite(data, 1, size, file_.get()) != size) return Failed("cannot write", error);
  size_ += size;
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size, std::string& error) {
  if (!SeekFile(file_.get(), offset) || std::fwrite(data, 1, size, file_.get()) != size ||
      !SeekFile(file_.get(), size_))
    return Failed("cannot write", error);
  return true;
}

bool OutputFile::Flush(std::string& error) {
  if (std::fflush(file_.get()) != 0) return Failed("cannot write", error);
  return true;
}

bool OutputFile::Commit(std::string& error) {
  // A full disk may show only when the last buffer goes out.
  if (std::fflush(file_.get()) != 0) return Failed("cannot write", error);
  if (std::fclose(file_.release()) != 0) return Failed("cannot write", error);
  std::error_code ec;
  fs::rename(temporary_path_, final_path_, ec);
  if (ec) {
    error = "cannot replace " + ShownPath(final_path_) + ": " + ec.message();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace pack
