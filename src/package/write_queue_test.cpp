// The write queue: its bounds (steps and bytes), content cut where the ring
// wraps, the writer's view in the walk's order, and the two sides on two
// threads with nothing lost, reordered or overwritten.
#include "package/write_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using package::WriteQueue;
using package::WriteStep;

WriteStep Finish(uint32_t date) {
  WriteStep step;
  step.kind = WriteStep::Kind::kFinish;
  step.dos_date = date;
  return step;
}

std::string Taken(WriteQueue& queue) {
  const WriteStep* step = queue.Next();
  EXPECT_NE(step, nullptr);
  if (!step) return "";
  std::string text = step->kind == WriteStep::Kind::kContent
                         ? std::string(reinterpret_cast<const char*>(queue.Content(*step)), step->size)
                         : "finish " + std::to_string(step->dos_date);
  queue.Done();
  return text;
}

TEST(WriteQueue, BoundsWrapAndOrder) {
  WriteQueue queue(4, 16);
  EXPECT_TRUE(queue.Idle());
  EXPECT_EQ(queue.Next(), nullptr);
  const std::string text = "abcdefghijklmnopqrstuvwxyz";
  const auto bytes = [&](size_t at) { return reinterpret_cast<const uint8_t*>(text.data()) + at; };
  EXPECT_EQ(queue.PutContent(bytes(0), 10), 10u);
  EXPECT_EQ(queue.PutContent(bytes(10), 10), 6u) << "the ring holds 16 bytes";
  EXPECT_EQ(queue.PutContent(bytes(16), 10), 0u);
  EXPECT_TRUE(queue.Put(Finish(1)));
  EXPECT_TRUE(queue.Put(Finish(2)));
  EXPECT_FALSE(queue.Put(Finish(3))) << "four steps at most";
  EXPECT_FALSE(queue.Idle());

  EXPECT_EQ(Taken(queue), "abcdefghij");
  // The first step's bytes and slot are free again: content goes on at the
  // ring's start, in one piece up to its end.
  EXPECT_EQ(queue.PutContent(bytes(16), 10), 10u);
  EXPECT_EQ(Taken(queue), "klmnop");
  EXPECT_EQ(Taken(queue), "finish 1");
  EXPECT_EQ(Taken(queue), "finish 2");
  EXPECT_EQ(queue.PutContent(bytes(0), 10), 6u) << "a piece never wraps";
  EXPECT_EQ(queue.PutContent(bytes(6), 4), 0u) << "the bytes of the first piece are still taken";
  EXPECT_EQ(Taken(queue), "qrstuvwxyz");
  EXPECT_EQ(queue.PutContent(bytes(6), 4), 4u);
  EXPECT_EQ(Taken(queue), "abcdef");
  EXPECT_EQ(Taken(queue), "ghij");
  EXPECT_TRUE(queue.Idle());
  EXPECT_EQ(queue.Next(), nullptr);
}

// The walk on this thread, the writer on another: every step arrives once,
// in order, with its bytes as they were put, whatever the sizes.
TEST(WriteQueue, TwoThreadsLoseNothing) {
  WriteQueue queue(16, 1u << 16);
  constexpr int kSteps = 5000;
  std::vector<uint32_t> sizes(kSteps);
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> size_of(0, 60000);
  // A third of the steps carry no content.
  for (uint32_t& size : sizes) size = std::max<uint32_t>(size_of(random), 20000) - 20000;
  // Byte i of the stream is i * 7 + (i >> 11) modulo 256.
  const auto byte_at = [](uint64_t i) { return static_cast<uint8_t>(i * 7 + (i >> 11)); };

  std::string failure;
  uint64_t received = 0;
  int finishes = 0;
  std::thread writer([&] {
    uint64_t at = 0;
    while (finishes < kSteps) {
      const WriteStep* step = queue.Next();
      if (!step) {
        std::this_thread::yield();
        continue;
      }
      if (step->kind == WriteStep::Kind::kContent) {
        const uint8_t* content = queue.Content(*step);
        for (uint32_t i = 0; i < step->size && failure.empty(); ++i)
          if (content[i] != byte_at(at + i)) failure = "byte " + std::to_string(at + i);
        at += step->size;
      } else if (step->dos_date != static_cast<uint32_t>(finishes)) {
        failure = "step " + std::to_string(step->dos_date) + " came as " + std::to_string(finishes);
      } else {
        ++finishes;
      }
      queue.Done();
    }
    received = at;
  });

  uint64_t sent = 0;
  std::vector<uint8_t> piece;
  for (int n = 0; n < kSteps; ++n) {
    piece.resize(sizes[static_cast<size_t>(n)]);
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = byte_at(sent + i);
    for (size_t done = 0; done < piece.size();) {
      const size_t taken = queue.PutContent(piece.data() + done, piece.size() - done);
      if (taken == 0) std::this_thread::yield();
      done += taken;
    }
    sent += piece.size();
    while (!queue.Put(Finish(static_cast<uint32_t>(n)))) std::this_thread::yield();
  }
  writer.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(queue.Idle());
}

}  // namespace
