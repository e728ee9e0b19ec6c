// One block's content, streamed through fixed buffers: read in 64 KB chunks,
// inflated when the block is compressed, and handed on piece by piece, so
// memory does not grow with the block. Extraction, the builder's `info` and
// the package reader fuzzer all read entries through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "package/block_walk.h"
#include "package/byte_source.h"

namespace package {

enum class StreamStatus {
  kComplete,  // every byte was read (and the zlib stream ended)
  kDamaged,   // the block is cut short or a read failed
  kBadData,   // zlib refused the data; the message says why
};

struct StreamResult {
  StreamStatus status = StreamStatus::kComplete;
  std::string message;  // zlib's text for kBadData
};

// Receives the content; returns false when it wants no more, after which the
// rest of the block is only read (to tell a cut block from a sound one).
using ContentSink = std::function<bool(const uint8_t* data, size_t size)>;

class BlockStreamer {
 public:
  // Content is handed on in pieces of `output_chunk` bytes, the last one of
  // a block shorter.
  explicit BlockStreamer(size_t output_chunk = kDefaultOutputChunk);
  BlockStreamer(const BlockStreamer&) = delete;
  BlockStreamer& operator=(const BlockStreamer&) = delete;
  ~BlockStreamer();

  // `between_chunks` runs after every chunk read (the window messages of the
  // GUI thread run there).
  StreamResult Stream(ByteSource& part, const Block& block, const ContentSink& sink,
                      const std::function<void()>& between_chunks = {});

  static constexpr size_t kInputChunk = 65536;
  // Every write costs a system call, which under Wine weighs more than the
  // bytes: extraction hands on large pieces.
  static constexpr size_t kDefaultOutputChunk = size_t{1} << 20;

 private:
  size_t output_chunk_;
  std::unique_ptr<uint8_t[]> input_;
  std::unique_ptr<uint8_t[]> output_;
};

}  // namespace package
