// The bytes a download into a file keeps for a later attempt: the partial
// file beside the target (target.N, N from the announced size and date) and
// the record beside it (target.resume) that says which version of which
// address it holds and which file on disk it was when it was created. A
// partial file is continued only while it is still that file: not a link or
// a file planted in its place, never written through.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "net/resume_rules.h"
#include "util/file_writer.h"

// What an earlier attempt kept of a download into a target, open for
// appending when it may be continued.
struct KeptDownload {
  std::optional<ResumeRecord> record;
  std::string partial;  // the partial file's path
  FileWriter file;      // open at its end; closed when nothing may be continued
  uint64_t size = 0;    // the partial file's size; 0 when nothing may be continued
};

// Finds the record beside `target` and opens the partial file it names,
// when that is still the file the record was written for.
KeptDownload FindKeptDownload(const std::string& target);

// Deletes every partial file and record of earlier attempts at `target`
// (target + "." + something); read-only files stay.
void DeleteLeftovers(const std::string& target);

// Starts the partial file `partial` of `target` anew: the leftovers of
// earlier attempts go, the file is created new (never through anything that
// is there), and, when the answer names a version and a size, its record is
// written so that a later attempt may continue it. A writer that is not
// open failed to create the file; the system's last error says why.
FileWriter StartPartialFile(const std::string& target, const std::string& partial,
                            const ResumeRecord& record);

// The complete partial file takes the target's place (a file or link of
// that name goes, never written through) and its record goes; false with
// the system's last error when the move failed.
bool TakePartialFile(const std::string& partial, const std::string& target);
