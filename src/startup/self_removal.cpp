// Self-copy and self-removal on Windows.
#include "startup/self_removal.h"

#include <windows.h>

#include "package/temp_folder.h"
#include "startup/self_copy_text.h"
#include "util/files.h"
#include "util/process_start.h"
#include "util/system_text.h"
#include "util/trace.h"

void DeleteMySelf(bool remove_folder) {
  const std::string batch = TempDir(true) + kSelfDeleteBatchName;
  const std::string folder = TempDir(false);
  // The folder to be removed must not be this process's current folder.
  ::SetCurrentDirectoryA(folder.c_str());
  if (!WriteToFile(batch, SelfDeleteBatchText(ProgramFile(), batch, remove_folder))) return;
  if (!StartBatchFile(batch, folder)) Trace(TracePid() + " DeleteMySelf: " + LastErrorText());
}

void RelaunchFromTempCopy(const std::string& own_path, const std::string& command_tail,
                          TempFolders& folders) {
  const std::string copy = RelaunchCopyPath(folders.TempFolder(), own_path);
  // CopyFile keeps the file time, so the copy computes the same temporary
  // folder as this process.
  ::CopyFileA(own_path.c_str(), copy.c_str(), FALSE);
  const std::string line = RelaunchCommandLine(copy, command_tail, own_path);
  Trace(TracePid() + " ==== RelaunchFromTempCopy >>" + line + "<<");
  StartProgram(copy, line, SW_HIDE);
}
