// Writing through a temporary file beside the final one; the rename is the
// only step that touches the final path.
#include "output_file.h"

#include <cerrno>
#include <system_error>

namespace pack {

namespace fs = std::filesystem;

fs::path TemporaryPathFor(const fs::path& final_path) {
  // The suffix goes after the whole file name, so "out/setup.exe" becomes
  // "out/setup.exe.dunvex-tmp". That keeps it in the same folder, where a rename does not cross
  // file systems.
  fs::path temporary = final_path;
  temporary += ".dunvex-tmp";
  return temporary;
}

OutputFile::OutputFile(fs::path final_path)
    : final_path_(std::move(final_path)), temporary_path_(TemporaryPathFor(final_path_)) {}

OutputFile::~OutputFile() {
  // After a successful Commit, the temporary path names nothing and is kept.
  if (committed_) return;
  // The handle is closed before the file is removed; removal errors are ignored.
  file_.reset();
  std::error_code ignored;
  fs::remove(temporary_path_, ignored);
}

PackError OutputFile::Failed(const std::string& what) const {
  // The reason is taken from LastErrorReason, so this should be called right after the failing
  // call.
  return WriteError(what + " " + ShownPath(final_path_) + ": " + LastErrorReason());
}

Status OutputFile::Create(Readers readers) {
  std::error_code ec;
  // With an error code, a missing final path gives a status for which exists() is false, so a new
  // output passes both checks below.
  const fs::file_status status = fs::status(final_path_, ec);
  if (fs::is_directory(status))
    return WriteError("cannot write " + ShownPath(final_path_) + ": it is a folder; give a file name");
  // Writing the temporary file and renaming it would replace a read-only
  // file without a word: refuse as makensis does.
  if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
    return WriteError(
        "cannot write " + ShownPath(final_path_) +
        ": the file is read-only, and the builder never replaces a read-only file (make it writable "
        "or choose another output)");
  // Every command makes a missing output folder.
  const fs::path folder = final_path_.parent_path();
  // Failure to create the folder is ignored here; it shows up as an open failure and is explained
  // below.
  if (!folder.empty() && !fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
  // kOwnerOnly opens through OpenPrivateFile, while kAny opens with mode "wb", which truncates a
  // temporary file left over from before.
  file_ = readers == Readers::kOwnerOnly ? OpenPrivateFile(temporary_path_) : OpenFile(temporary_path_, "wb");
  if (file_) return Ok();
  // errno is saved before the filesystem calls below can change it.
  const int reason = errno;
  std::string message =
      "cannot create " + ShownPath(final_path_) + ": " + std::generic_category().message(reason);
  if (!folder.empty() && !fs::is_directory(folder, ec))
    message += " (the folder " + ShownPath(folder) + " does not exist and cannot be made)";
  return WriteError(std::move(message));
}

Status OutputFile::Write(const void* data, size_t size) {
  // A zero-size write touches nothing. size_ counts every byte appended so far, and WriteAt relies
  // on it.
  if (size > 0 && std::fwrite(data, 1, size, file_.get()) != size) return Failed("cannot write");
  size_ += size;
  return Ok();
}

Status OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  // After overwriting at `offset`, the position goes back to size_, so the next Write appends
  // again. size_ itself is unchanged, so the patch should lie within bytes already written.
  if (!SeekFile(file_.get(), offset) || std::fwrite(data, 1, size, file_.get()) != size ||
      !SeekFile(file_.get(), size_))
    return Failed("cannot write");
  return Ok();
}

Status OutputFile::Flush() {
  if (std::fflush(file_.get()) != 0) return Failed("cannot write");
  return Ok();
}

Status OutputFile::Commit() {
  // A full disk may show only when the last buffer goes out.
  if (std::fflush(file_.get()) != 0) return Failed("cannot write");
  // release() hands the handle to fclose, so the destructor will not close it again. If closing
  // fails, the destructor still removes the temporary file.
  if (std::fclose(file_.release()) != 0) return Failed("cannot write");
  std::error_code ec;
  fs::rename(temporary_path_, final_path_, ec);
  if (ec) return WriteError("cannot replace " + ShownPath(final_path_) + ": " + ec.message());
  // This is set only after the rename succeeds. After a failed rename, the destructor removes the
  // temporary file and the previous final file stays as it was.
  committed_ = true;
  return Ok();
}

Status CheckOutputIsNoInput(const fs::path& output, const std::vector<fs::path>& inputs,
                            const std::vector<fs::path>& input_folders) {
  std::error_code ec;
  for (const fs::path& input : inputs)
    if (!input.empty() && fs::equivalent(output, input, ec))
      return UsageError("the output " + ShownPath(output) + " is the input " + ShownPath(input) +
                        ": the builder never writes over what it reads; choose another output");
  // An output without a folder part is compared as the current folder ".".
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  for (const fs::path& input_folder : input_folders)
    if (!input_folder.empty() && fs::equivalent(folder, input_folder, ec))
      return UsageError("the output " + ShownPath(output) + " lies in the files folder " +
                        ShownPath(input_folder) + ", whose files the setup packs: choose another folder");
  return Ok();
}

}  // namespace pack
