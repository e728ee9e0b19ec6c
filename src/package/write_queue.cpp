// The bounded queue of write steps.
#include "package/write_queue.h"

#include <algorithm>
#include <cstring>

#include "util/narrow.h"

namespace package {

WriteQueue::WriteQueue(uint32_t steps, uint32_t bytes)
    : step_count_(steps),
      byte_count_(bytes),
      steps_(std::make_unique<WriteStep[]>(steps)),
      bytes_(std::make_unique_for_overwrite<uint8_t[]>(bytes)) {}

WriteQueue::~WriteQueue() = default;

bool WriteQueue::Put(const WriteStep& step) {
  const uint32_t put = steps_put_.load(std::memory_order_relaxed);
  if (put - steps_done_.load() >= step_count_) return false;
  steps_[put % step_count_] = step;
  // Publishes the slot: the writer reads it after it sees the count.
  steps_put_.store(put + 1);
  return true;
}

size_t WriteQueue::PutContent(const uint8_t* data, size_t size) {
  const uint32_t put = steps_put_.load(std::memory_order_relaxed);
  if (size == 0 || put - steps_done_.load() >= step_count_) return 0;
  const uint32_t free = byte_count_ - (bytes_put_ - bytes_done_.load());
  const uint32_t offset = bytes_put_ % byte_count_;
  // One piece never wraps: the writer hands it to the system in one call.
  const uint32_t taken =
      std::min({free, byte_count_ - offset, Narrow<uint32_t>(std::min<size_t>(size, byte_count_))});
  if (taken == 0) return 0;
  std::memcpy(bytes_.get() + offset, data, taken);
  bytes_put_ += taken;
  WriteStep& step = steps_[put % step_count_];
  step.kind = WriteStep::Kind::kContent;
  step.offset = offset;
  step.size = taken;
  steps_put_.store(put + 1);
  return taken;
}

bool WriteQueue::Idle() const { return steps_done_.load() == steps_put_.load(std::memory_order_relaxed); }

const WriteStep* WriteQueue::Next() const {
  const uint32_t done = steps_done_.load(std::memory_order_relaxed);
  if (done == steps_put_.load()) return nullptr;
  return &steps_[done % step_count_];
}

const uint8_t* WriteQueue::Content(const WriteStep& step) const { return bytes_.get() + step.offset; }

void WriteQueue::Done() {
  const uint32_t done = steps_done_.load(std::memory_order_relaxed);
  const WriteStep& step = steps_[done % step_count_];
  // The step's bytes, then its slot, go back to the walk.
  if (step.kind == WriteStep::Kind::kContent)
    bytes_done_.store(bytes_done_.load(std::memory_order_relaxed) + step.size);
  steps_done_.store(done + 1);
}

}  // namespace package
