// The texts of the stub's self-copy and self-removal: the batch file that
// deletes the finished program, and the command line of the disk-span
// relaunch copy. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The batch file's name: "_DEL_ME_" + the process id + "_" + `unique` +
// ".BAT". A name of its own for every start, so that the batch is always a
// file this process creates, never one found in the temporary folder.
std::string SelfDeleteBatchName(uint32_t process_id, std::string_view unique);
// How many times the batch file tries to delete a program that is still in
// use, about a second apart, before it gives up and removes itself.
inline constexpr int kSelfDeleteTries = 300;

// The batch text (CR LF line ends). It retries the deletion while the
// program is still running, at most kSelfDeleteTries times, then removes the
// program's folder when asked (only an empty folder goes) and itself.
std::string SelfDeleteBatchText(std::string_view exe_path, std::string_view batch_path, bool remove_folder);

// The disk-span relaunch copy: temporary folder + "\Y_" + own file name.
std::string RelaunchCopyPath(std::string_view temp_folder, std::string_view own_path);
// The copy's command line: its path, then the trimmed tail of the stub's
// own command line with the switches that name the first part file, the
// folder the copy lies in (kSpanTempFolderSwitch) and the original setup
// file.
std::string RelaunchCommandLine(std::string_view copy_path, std::string_view tail, std::string_view own_path);
