// The writer thread. The two threads meet only in the queue's counters and
// in two flags that say who sleeps: a thread that finds nothing to do says
// so, looks once more, and sleeps on its event; the other wakes it when it
// sees the flag. Every flag and counter is sequentially consistent, so one
// of the two always sees the other: nobody sleeps through work.
#include "package/writer_thread_win32.h"

#include <windows.h>

#include <atomic>

#include "util/message_pump.h"
#include "util/win32_handle.h"

namespace {

class WriterThread final : public package::WriteRunner {
 public:
  WriterThread(package::WriteQueue& queue, package::StepPlayer& player) : queue_(queue), player_(player) {}
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;
  ~WriterThread() override {
    if (!thread_) return;
    // The thread carries out what is left, then ends.
    stop_.store(true);
    ::SetEvent(work_.Get());
    ::WaitForSingleObject(thread_.Get(), INFINITE);
  }

  bool Start() {
    work_.Reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    progress_.Reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!work_ || !progress_) return false;
    thread_.Reset(::CreateThread(nullptr, 0, Main, this, 0, nullptr));
    return thread_.Valid();
  }

  void StepsPut() override {
    if (writer_sleeps_.exchange(false)) ::SetEvent(work_.Get());
  }

  void WaitForProgress() override {
    walk_waits_.store(true);
    // A writer that has carried out everything will not tell.
    if (!queue_.Idle()) WaitPumpingFor(progress_.Get(), -1);
    walk_waits_.store(false);
  }

 private:
  static DWORD WINAPI Main(void* self) {
    static_cast<WriterThread*>(self)->Loop();
    return 0;
  }

  void Loop() {
    for (;;) {
      while (package::PlayNext(queue_, player_))
        if (walk_waits_.exchange(false)) ::SetEvent(progress_.Get());
      writer_sleeps_.store(true);
      if (queue_.Next() == nullptr) {
        if (stop_.load()) return;
        ::WaitForSingleObject(work_.Get(), INFINITE);
      }
      writer_sleeps_.store(false);
    }
  }

  package::WriteQueue& queue_;
  package::StepPlayer& player_;
  KernelHandle work_;      // set when steps wait for a sleeping writer
  KernelHandle progress_;  // set when the writer carried out a step the walk waits for
  KernelHandle thread_;
  std::atomic<bool> writer_sleeps_{false};
  std::atomic<bool> walk_waits_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace

std::unique_ptr<package::WriteRunner> StartWriterThread(package::WriteQueue& queue,
                                                        package::StepPlayer& player) {
  auto thread = std::make_unique<WriterThread>(queue, player);
  if (!thread->Start()) return nullptr;
  return thread;
}
