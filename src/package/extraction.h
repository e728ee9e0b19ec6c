// Extraction of a package into a folder: the walk over the parts' blocks,
// streaming inflate, entry headers, the engine marker, append semantics,
// spanned parts with the disk prompt and the agent copy. The walk is pure;
// everything it does to the system goes through ExtractionHost, which the
// Win32 layer implements and tests and the fuzzer replace. Files are written
// through a bounded queue (package/write_queue.h), so that the host may
// write them while the walk inflates the next ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "package/byte_source.h"
#include "package/package_format.h"
#include "package/run_pauses.h"
#include "package/step_player.h"
#include "util/outcome.h"

namespace package {

// Everything the walk does to the system. The files themselves are written
// through the write queue: the host starts the writer that carries its steps
// out with the host's file functions (EntryFiles), on a thread of its own or
// on the walk's.
class ExtractionHost : public EntryFiles {
 public:
  virtual std::unique_ptr<ByteSource> OpenPart(const std::string& path) = 0;  // nullptr when missing
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& folder) = 0;  // with all missing parents
  // Starts carrying out the steps of `queue` with `player`; the runner is
  // destroyed before the queue and the player, once every step is done.
  virtual std::unique_ptr<WriteRunner> StartWriter(WriteQueue& queue, StepPlayer& player) = 0;
  virtual uint32_t FileDate(const std::string& path) = 0;
  virtual uint64_t FileSize(const std::string& path) = 0;
  virtual double DiskFreeBytes(const std::string& path) = 0;

  virtual void PumpMessages() = 0;  // dispatch pending messages, no sleep
  virtual void WaitPumping(uint32_t milliseconds) = 0;
  virtual uint64_t Milliseconds() = 0;

  virtual void ProgressReset(uint32_t maximum) = 0;
  virtual void ProgressStep() = 0;

  virtual void ShowError(const std::string& text) = 0;    // MsgError, mode 0
  virtual bool ConfirmDisk(const std::string& text) = 0;  // MsgConfirmOk, mode 0
  virtual void SetAutoPlayCancel() = 0;
  virtual void EjectCD(const std::string& path) = 0;
  virtual void Trace(const std::string& line) = 0;
  virtual uint32_t ProcessId() = 0;
};

// What the user is told of a part that fails its checksum, unless the
// package's language says it otherwise ("s7").
inline constexpr char kBadChecksumText[] =
    "Bad CRC!<P>This indicates that your setup file might be corrupted...";

struct ExtractRequest {
  std::string part1_path;
  std::string target_folder;
  std::string agent_copy_name;  // empty: no agent copy
  bool force_prompt = false;
  std::string disk_prompt;  // with "<DISK_NUM>" and "<DISK_FILE>"
  // What the user is told of a part that fails its checksum.
  std::string bad_checksum_text = kBadChecksumText;
  // The setup's pacing: with no pauses the walk does not pause at its end.
  setup::Pacing pacing = setup::Pacing::kSpecified;
};

struct ExtractResult {
  // How the extraction ended: done; declined when the user cancelled a disk
  // prompt; failed with what the user is to be told when a part was cut
  // short, held data the decoder refused, or failed its checksum; failed and
  // shown when files could not be written (the first was reported to the
  // user as it happened).
  Outcome outcome = Outcome::Done();
  bool verdict = false;        // the last part checked passed its checksum
  std::string engine_command;  // empty when no engine entry was met, or the extraction did not end well
  // Files of this extraction that could not be written.
  int write_errors = 0;
};

ExtractResult ExtractPackage(const ExtractRequest& request, ExtractionHost& host);

}  // namespace package
