// Self-copy and self-removal on Windows.
#include "startup/self_removal.h"

#include <windows.h>

#include "package/temp_folder.h"
#include "startup/self_copy_text.h"
#include "util/file_writer.h"
#include "util/files.h"
#include "util/process_start.h"
#include "util/system_text.h"
#include "util/text_format.h"
#include "util/trace.h"

namespace {

// Names tried for the batch file before giving up.
constexpr int kBatchNameTries = 20;

}  // namespace

void DeleteMySelf(bool remove_folder) {
  const std::string folder = TempDir(false);
  // The folder to be removed must not be this process's current folder.
  ::SetCurrentDirectoryA(folder.c_str());
  const std::string program = ProgramFile();
  for (int i = 0; i < kBatchNameTries; ++i) {
    const std::string batch =
        TempDir(true) + SelfDeleteBatchName(::GetCurrentProcessId(), RandomText(99999999, 10000000));
    // A new file or nothing: a file or link of that name, planted or left
    // over, is never opened, written through or run.
    FileWriter file(batch, FileWriter::Mode::kCreateNew);
    if (!file.IsOpen()) continue;
    const bool written = file.Append(SelfDeleteBatchText(program, batch, remove_folder));
    file.Close();
    if (!written) {
      ::DeleteFileA(batch.c_str());
      break;
    }
    if (!StartBatchFile(batch, folder)) TraceStep({" DeleteMySelf: ", LastErrorText()});
    return;
  }
  TraceStep({" DeleteMySelf: no batch file could be written"});
}

bool RelaunchFromTempCopy(const std::string& own_path, const std::string& command_tail,
                          TempFolders& folders) {
  const std::string& folder = folders.TempFolder();
  if (folder.empty()) return false;
  const std::string copy = RelaunchCopyPath(folder, own_path);
  const std::string line = RelaunchCommandLine(copy, command_tail, own_path);
  TraceStep({" ==== RelaunchFromTempCopy >>", line, "<<"});
  // The folder is new and this run's own: the copy is a new file in it.
  if (::CopyFileA(own_path.c_str(), copy.c_str(), TRUE) && StartProgram(copy, line, SW_HIDE)) return true;
  TraceStep({" ==== RelaunchFromTempCopy failed: ", LastErrorText()});
  folders.DeleteTempFolder();
  return false;
}
