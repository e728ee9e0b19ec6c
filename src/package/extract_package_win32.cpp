// The Win32 side of extraction: the files are written by a thread of their
// own, each through a handle kept open for the whole entry, while the GUI
// thread inflates the next ones.
#include "package/extract_package_win32.h"

#include <windows.h>

#include <optional>

#include "package/file_info.h"
#include "package/writer_thread_win32.h"
#include "ui/message_box.h"
#include "util/autoplay.h"
#include "util/code_page_text.h"
#include "util/file_writer.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/system_text.h"
#include "util/trace.h"

namespace {

class EntryFile : public package::EntryWriter {
 public:
  explicit EntryFile(FileWriter file) : file_(std::move(file)) {}
  bool Append(const uint8_t* data, size_t size) override { return file_.Append(data, size); }
  bool Finish(uint32_t dos_date) override {
    file_.SetDosDate(dos_date);
    file_.Close();
    return true;
  }

 private:
  FileWriter file_;
};

std::unique_ptr<package::EntryWriter> Opened(FileWriter file) {
  if (!file.IsOpen()) return nullptr;
  return std::make_unique<EntryFile>(std::move(file));
}

// The wide path of an entry file: the folder as the ANSI functions read it,
// the name in the package's code page. nullopt (with the system's "invalid
// name" error) when the name does not convert or is no plain file name in
// UTF-16, where the superscript digits of device names show.
std::optional<std::u16string> EntryPath(const std::string& folder, const std::string& name,
                                        uint16_t code_page) {
  const std::optional<std::u16string> wide_folder = WideFromCodePage(folder, 0);
  const std::optional<std::u16string> wide_name = WideFromCodePage(name, code_page);
  if (!wide_folder || !wide_name || !IsPlainFileName(std::u16string_view(*wide_name))) {
    ::SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  return *wide_folder + u"\\" + *wide_name;
}

class Win32ExtractionHost : public package::ExtractionHost {
 public:
  explicit Win32ExtractionHost(const ExtractPackageInput& input) : input_(input) {}

  std::unique_ptr<ByteSource> OpenPart(const std::string& path) override { return OpenFileForReading(path); }
  bool FileExists(const std::string& path) override { return ::FileExists(path); }
  bool CreateFolder(const std::string& folder) override { return ForceDirectories(folder); }
  std::unique_ptr<package::WriteRunner> StartWriter(package::WriteQueue& queue,
                                                    package::StepPlayer& player) override {
    if (auto thread = StartWriterThread(queue, player)) return thread;
    // Without a thread the files are written as they inflate, as before.
    return std::make_unique<package::InlineRunner>(queue, player, package::InlineRunner::When::kAtOnce);
  }
  // The entry files are made, written and closed on the writer thread; the
  // last error is that thread's own.
  std::unique_ptr<package::EntryWriter> CreateEntryFile(const std::string& folder, const std::string& name,
                                                        uint16_t code_page) override {
    const std::optional<std::u16string> path = EntryPath(folder, name, code_page);
    if (!path) return nullptr;
    // Whatever has the name is deleted first, never written through: a file
    // held open by someone else makes this fail instead of being added to.
    if (!::DeleteFileW(WidePointer(*path)) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
    return Opened(FileWriter(*path, FileWriter::Mode::kCreateNew, true));
  }
  std::unique_ptr<package::EntryWriter> AppendToEntryFile(const std::string& folder, const std::string& name,
                                                          uint16_t code_page) override {
    const std::optional<std::u16string> path = EntryPath(folder, name, code_page);
    if (!path) return nullptr;
    return Opened(FileWriter(*path, FileWriter::Mode::kAppendExisting, true));
  }
  uint32_t FileDate(const std::string& path) override { return FileDosDate(path); }
  uint64_t FileSize(const std::string& path) override { return FileSizeByName(path); }
  double DiskFreeBytes(const std::string& path) override { return ::DiskFreeBytes(path); }
  std::string LastErrorText() override { return ::LastErrorText(); }
  // Between the chunks of a block: under Wine a look at the queue costs
  // about as much as inflating a chunk, so the queue is looked at once every
  // few milliseconds, which the user cannot tell from every chunk.
  void PumpMessages() override {
    const int64_t now = MsClock();
    if (now - last_pump_ < kPumpIntervalMs) return;
    PumpPendingMessages();
    last_pump_ = MsClock();
  }
  void WaitPumping(uint32_t milliseconds) override { ::WaitPumping(0, milliseconds); }
  uint64_t Milliseconds() override { return ::GetTickCount64(); }
  void ProgressReset(uint32_t maximum) override {
    if (input_.progress) input_.progress(0, maximum);
  }
  void ProgressStep() override {
    if (input_.progress) input_.progress(1, 0);
  }
  void ShowError(const std::string& text) override { MsgError(0, text); }
  bool ConfirmDisk(const std::string& text) override {
    return MsgConfirmOk(0, text, input_.prompt_caption, input_.button_captions, input_.charset);
  }
  void SetAutoPlayCancel() override { ::SetAutoPlayCancel(true); }
  void EjectCD(const std::string& path) override { ::EjectCD(path); }
  void Trace(const std::string& line) override { ::Trace(line); }
  uint32_t ProcessId() override { return ::GetCurrentProcessId(); }

 private:
  static constexpr int64_t kPumpIntervalMs = 5;

  const ExtractPackageInput& input_;
  int64_t last_pump_ = 0;  // MsClock of the last look at the queue
};

}  // namespace

package::ExtractResult ExtractPackage(const ExtractPackageInput& input) {
  package::ExtractRequest request;
  request.part1_path = input.part1_path;
  request.target_folder = input.target_folder;
  request.agent_copy_name = input.agent_copy_name;
  request.force_prompt = input.force_prompt;
  request.disk_prompt = input.prompt_text;
  request.pacing = input.pacing;
  if (!input.bad_checksum_text.empty()) request.bad_checksum_text = input.bad_checksum_text;
  Win32ExtractionHost host(input);
  return package::ExtractPackage(request, host);
}
