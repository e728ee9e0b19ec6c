// Carrying out write steps.
#include "package/step_player.h"

#include "util/string_ops.h"

namespace package {
namespace {

// Names are plain file names: anything else would write outside the target
// folder, so it is refused and reported like a failed write.
constexpr char kNotPlainName[] = "The file name is not a plain file name; the file was not written.";
// A later entry of a file whose first entry could not be written: it is
// added to nothing (a file of that name is not this extraction's).
constexpr char kEarlierPartFailed[] = "An earlier part of this file could not be written.";

}  // namespace

StepPlayer::StepPlayer(EntryFiles& files, std::string folder) : files_(files), folder_(std::move(folder)) {}

void StepPlayer::Begin(const WriteStep& step) {
  writer_.reset();
  name_ = step.name;
  failed_ = false;
  reason_.clear();
}

void StepPlayer::Failed(std::string reason) {
  failed_ = true;
  reason_ = std::move(reason);
  writer_.reset();
}

void StepPlayer::Play(const WriteStep& step, const uint8_t* content) {
  switch (step.kind) {
    case WriteStep::Kind::kCreate:
      Begin(step);
      writer_ = files_.CreateEntryFile(folder_, step.name, step.code_page);
      if (!writer_) Failed(files_.LastErrorText());
      if (created_.size() <= step.file) created_.resize(size_t{step.file} + 1, false);
      created_[step.file] = !failed_;
      break;
    case WriteStep::Kind::kAppendTo:
      Begin(step);
      if (step.file >= created_.size() || !created_[step.file]) {
        Failed(kEarlierPartFailed);
      } else {
        writer_ = files_.AppendToEntryFile(folder_, step.name, step.code_page);
        if (!writer_) Failed(files_.LastErrorText());
      }
      break;
    case WriteStep::Kind::kRefuse:
      Begin(step);
      Failed(kNotPlainName);
      break;
    case WriteStep::Kind::kContent:
      if (!failed_ && writer_ && step.size > 0 && !writer_->Append(content, step.size))
        Failed(files_.LastErrorText());
      break;
    case WriteStep::Kind::kFinish:
      if (!failed_ && writer_ && !writer_->Finish(step.dos_date)) Failed(files_.LastErrorText());
      writer_.reset();
      if (failed_) {
        // The first failure is complete before it is counted: the walk
        // reads it once it sees the count.
        if (failures_.load() == 0) first_ = {Concat({folder_, "\\", name_}), step.data_size, reason_};
        failures_.store(failures_.load() + 1);
      }
      failed_ = false;
      break;
    case WriteStep::Kind::kAbandon:
      writer_.reset();
      failed_ = false;
      break;
  }
}

bool PlayNext(WriteQueue& queue, StepPlayer& player) {
  const WriteStep* step = queue.Next();
  if (!step) return false;
  player.Play(*step, queue.Content(*step));
  queue.Done();
  return true;
}

InlineRunner::InlineRunner(WriteQueue& queue, StepPlayer& player, When when)
    : queue_(queue), player_(player), when_(when) {}

void InlineRunner::StepsPut() {
  if (when_ == When::kAtOnce)
    while (PlayNext(queue_, player_)) {
    }
}

void InlineRunner::WaitForProgress() { PlayNext(queue_, player_); }

}  // namespace package
