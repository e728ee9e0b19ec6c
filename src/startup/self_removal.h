// The stub's self-copy and self-removal: the disk-span relaunch from a
// temporary copy, and the batch file that deletes a finished copy.
#pragma once

#include <string>

class TempFolders;

// Writes a batch file of a new name into the system temporary folder and
// starts it hidden; it deletes the running program once the process has ended, then
// (with `remove_folder`) the program's folder when empty, then itself.
void DeleteMySelf(bool remove_folder);

// Copies the program into the run's temporary folder as "Y_" + its name and
// starts the copy with the switches that make it run the setup from the
// first part file in that folder; the calling process then ends. False when
// no folder could be made or the copy could not be made or started.
bool RelaunchFromTempCopy(const std::string& own_path, const std::string& command_tail, TempFolders& folders);
