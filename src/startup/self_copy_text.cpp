// Texts of the self-copies and of the self-removal batch file.
#include "startup/self_copy_text.h"

#include "package/engine_command.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

std::string SelfDeleteBatchName(uint32_t process_id, std::string_view unique) {
  return Concat({"_DEL_ME_", std::to_string(process_id), "_", unique, ".BAT"});
}

std::string SelfDeleteBatchText(std::string_view exe_path, std::string_view batch_path, bool remove_folder) {
  const std::string exe = Concat({"\"", exe_path, "\""});
  const std::string tries = std::to_string(kSelfDeleteTries);
  // A program that can never be deleted must not leave a hidden command
  // interpreter looping for ever: the loop counts its tries, and PING is the
  // one pause every Windows command interpreter can make without a console.
  std::string text;
  text += "@ECHO OFF\r\n";
  text += "SET DVX_DEL_TRIES=0\r\n";
  text += ":START\r\n";
  text += "DEL " + exe + "\r\n";
  text += "IF NOT exist " + exe + " GOTO DONE\r\n";
  text += "SET /A DVX_DEL_TRIES+=1\r\n";
  text += "IF %DVX_DEL_TRIES% GEQ " + tries + " GOTO DONE\r\n";
  text += "PING -n 2 127.0.0.1 >NUL\r\n";
  text += "GOTO START\r\n";
  text += ":DONE\r\n";
  if (remove_folder) text += "RD \"" + FolderOfFile(exe_path) + "\"\r\n";
  text += "DEL \"" + std::string(batch_path) + "\"\r\n";
  return text;
}

std::string RelaunchCopyPath(std::string_view temp_folder, std::string_view own_path) {
  return Concat({SetTrailingBackslash(temp_folder, true), "Y_", FileNamePart(own_path)});
}

std::string RelaunchCommandLine(std::string_view copy_path, std::string_view tail,
                                std::string_view own_path) {
  const std::string own(own_path);
  // The copy lies in the folder its starter made: the copy runs its setup
  // there (it makes no folder of its own, which could not be the starter's).
  const std::string switches =
      Concat({tail, " /SpanCdLvl=2 /SpanDiskFName1=\"", own, ".001\" ", setup::kSpanTempFolderSwitch, "\"",
              FolderOfFile(copy_path), "\"", " /OriginExe=\"", own, "\""});
  return Concat({copy_path, " ", Trim(switches)});
}
