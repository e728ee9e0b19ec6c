// The writes of an extraction as a queue of steps, so that the files can be
// written while the next ones inflate: the walk puts steps in at one end (a
// file begun, a piece of its content, its end), a writer carries them out in
// the same order at the other, now or a little later, on a thread of its own.
// The queue is bounded: a fixed number of steps and a fixed ring of bytes for
// the content, so memory stays flat whatever the files; when it is full the
// walk waits for the writer. One side puts, one side takes (the walk and one
// writer): the two meet only in atomic counters, so the queue needs no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace package {

// One step of writing the extraction's files.
struct WriteStep {
  enum class Kind : uint8_t {
    kCreate,    // a new file: `name`, in `code_page`, numbered `file` by the walk
    kAppendTo,  // the next entry of file `file`, which an earlier kCreate made
    kRefuse,    // an entry whose `name` may not be written (no plain file name)
    kContent,   // the next `size` bytes of the entry, at `offset` in the ring
    kFinish,    // the entry ends: its date (`dos_date`) and `data_size`
    kAbandon,   // the entry ends without a finish (the walk stopped in it)
  };
  Kind kind = Kind::kContent;
  uint32_t file = 0;
  uint16_t code_page = 0;
  uint32_t dos_date = 0;
  uint64_t data_size = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  std::string name;
};

class WriteQueue {
 public:
  // The walk may be this many steps and bytes of content ahead of the
  // writer: enough for dozens of small files or a few large pieces.
  static constexpr uint32_t kSteps = 256;
  static constexpr uint32_t kBytes = 4u << 20;

  // `steps` and `bytes`: powers of two (positions wrap with the counters).
  explicit WriteQueue(uint32_t steps = kSteps, uint32_t bytes = kBytes);
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;
  ~WriteQueue();

  // The walk's side.
  // Puts a step without content; false when every slot is taken.
  bool Put(const WriteStep& step);
  // Copies as much of `data` as the ring has room for in one piece and puts
  // it as one content step; the bytes taken, 0 when the queue is full.
  size_t PutContent(const uint8_t* data, size_t size);
  // Every step put has been carried out.
  bool Idle() const;

  // The writer's side.
  // The oldest step not yet carried out, or nullptr when there is none; a
  // content step's bytes are at Content(step).
  const WriteStep* Next() const;
  const uint8_t* Content(const WriteStep& step) const;
  // The step Next() gave is carried out: its slot and its bytes are free.
  void Done();

 private:
  const uint32_t step_count_;
  const uint32_t byte_count_;
  std::unique_ptr<WriteStep[]> steps_;
  std::unique_ptr<uint8_t[]> bytes_;
  // Steps and bytes put (the walk counts) and done (the writer counts);
  // positions are these counters modulo the sizes. The walk reads the
  // writer's counters to see free room, the writer the walk's to see work.
  std::atomic<uint32_t> steps_put_{0};
  std::atomic<uint32_t> steps_done_{0};
  uint32_t bytes_put_ = 0;  // the walk's alone: content steps carry their offset
  std::atomic<uint32_t> bytes_done_{0};
};

}  // namespace package
