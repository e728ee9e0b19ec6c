// The Win32 side of extraction: files are appended through a handle kept
// open for the whole entry, so that inflated data goes straight to disk.
#include "package/extract_package_win32.h"

#include <windows.h>

#include "package/file_info.h"
#include "ui/message_box.h"
#include "util/autoplay.h"
#include "util/file_writer.h"
#include "util/files.h"
#include "util/message_pump.h"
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

class Win32ExtractionHost : public package::ExtractionHost {
 public:
  explicit Win32ExtractionHost(const ExtractPackageInput& input) : input_(input) {}

  std::unique_ptr<ByteSource> OpenPart(const std::string& path) override { return OpenFileForReading(path); }
  bool FileExists(const std::string& path) override { return ::FileExists(path); }
  bool CreateFolder(const std::string& folder) override { return ForceDirectories(folder); }
  std::unique_ptr<package::EntryWriter> OpenForAppend(const std::string& path, bool& existed) override {
    FileWriter file(path, FileWriter::Mode::kAppend, true);
    existed = file.Existed();
    if (!file.IsOpen()) return nullptr;
    return std::make_unique<EntryFile>(std::move(file));
  }
  std::unique_ptr<package::EntryWriter> CreateNew(const std::string& path) override {
    FileWriter file(path, FileWriter::Mode::kCreate);
    if (!file.IsOpen()) return nullptr;
    return std::make_unique<EntryFile>(std::move(file));
  }
  uint32_t FileDate(const std::string& path) override { return FileDosDate(path); }
  uint64_t FileSize(const std::string& path) override { return FileSizeByName(path); }
  double DiskFreeBytes(const std::string& path) override { return ::DiskFreeBytes(path); }
  std::string LastErrorText() override { return ::LastErrorText(); }
  void PumpMessages() override { PumpPendingMessages(); }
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
  const ExtractPackageInput& input_;
};

}  // namespace

package::ExtractResult ExtractPackage(const ExtractPackageInput& input) {
  package::ExtractRequest request;
  request.part1_path = input.part1_path;
  request.target_folder = input.target_folder;
  request.agent_copy_name = input.agent_copy_name;
  request.force_prompt = input.force_prompt;
  request.disk_prompt = input.prompt_text;
  Win32ExtractionHost host(input);
  return package::ExtractPackage(request, host);
}
