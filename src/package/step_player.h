// The writer's side of the extraction's write queue: StepPlayer carries out
// the steps on the host's files, one after the other, and keeps what could
// not be written; a WriteRunner says on which thread and when. The Win32
// host runs the player on a thread that owns nothing but the open files;
// InlineRunner runs it on the walk's own thread, at once or only when the
// queue is full (host tests, the fuzzer).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/write_queue.h"

namespace package {

// A file being written by extraction; content arrives in pieces.
class EntryWriter {
 public:
  virtual ~EntryWriter() = default;
  virtual bool Append(const uint8_t* data, size_t size) = 0;
  // Sets the file date (packed DOS date and time; 0 leaves it) and closes.
  virtual bool Finish(uint32_t dos_date) = 0;
};

// The file functions the writer calls (from its own thread, when it has one).
class EntryFiles {
 public:
  virtual ~EntryFiles() = default;
  // Files are named by the target folder and a plain file name in the
  // package's code page (`code_page` 0: the system's ANSI code page).
  // Creates the file anew: a file or link of that name is deleted first,
  // never opened or followed; nullptr when that fails or the name is not a
  // plain file name in its code page.
  virtual std::unique_ptr<EntryWriter> CreateEntryFile(const std::string& folder, const std::string& name,
                                                       uint16_t code_page) = 0;
  // Opens a file that this extraction created, to add the next entry of the
  // same name at its end; nullptr on failure.
  virtual std::unique_ptr<EntryWriter> AppendToEntryFile(const std::string& folder, const std::string& name,
                                                         uint16_t code_page) = 0;
  // Why the last call on this thread failed, in the system's words.
  virtual std::string LastErrorText() = 0;
};

// An entry that could not be written, for the user: its target, the size of
// its content and why, in the words the system had when it failed.
struct WriteFailure {
  std::string target;
  uint64_t data_size = 0;
  std::string reason;
};

class StepPlayer {
 public:
  StepPlayer(EntryFiles& files, std::string folder);
  StepPlayer(const StepPlayer&) = delete;
  StepPlayer& operator=(const StepPlayer&) = delete;

  // Carries out one step; `content` holds a content step's bytes.
  void Play(const WriteStep& step, const uint8_t* content);

  // Entries that could not be written so far, counted as they end. The
  // walk reads them while the writer goes on: the first failure is kept
  // whole and never changed once it is counted.
  uint32_t Failures() const { return failures_.load(); }
  const WriteFailure& FirstFailure() const { return first_; }

 private:
  void Begin(const WriteStep& step);
  void Failed(std::string reason);

  EntryFiles& files_;
  const std::string folder_;
  // By the walk's number of each file: whether its first entry made it.
  // Only such a file takes the later entries of its name.
  std::vector<bool> created_;
  // The entry being written.
  std::unique_ptr<EntryWriter> writer_;
  std::string name_;
  bool failed_ = false;
  std::string reason_;  // taken when the failure happens, before anything else runs
  std::atomic<uint32_t> failures_{0};
  WriteFailure first_;
};

// Carries out the oldest step of the queue; false when there was none.
bool PlayNext(WriteQueue& queue, StepPlayer& player);

// How the writer's side of a queue runs. Made when an extraction starts and
// destroyed before it returns, after every step was carried out.
class WriteRunner {
 public:
  virtual ~WriteRunner() = default;
  // Steps were put: a writer that waits for work goes on.
  virtual void StepsPut() = 0;
  // The queue is full, or the walk waits for it to empty: returns once the
  // writer has carried out a step, or at once when none is left. Window
  // messages run meanwhile.
  virtual void WaitForProgress() = 0;
};

// The writer on the walk's own thread: every step at once, as the walk puts
// it (files written as they inflate), or only when the queue is full and
// when the walk waits for it (the writer as far behind as it can be).
class InlineRunner : public WriteRunner {
 public:
  enum class When { kAtOnce, kWhenFull };
  InlineRunner(WriteQueue& queue, StepPlayer& player, When when);
  void StepsPut() override;
  void WaitForProgress() override;

 private:
  WriteQueue& queue_;
  StepPlayer& player_;
  When when_;
};

}  // namespace package
