// Reading and inflating one block.
#include "package/block_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "util/narrow.h"

namespace package {
namespace {

// Ends the zlib stream on every way out.
class Inflater {
 public:
  bool Init() {
    active_ = inflateInit(&stream_) == Z_OK;
    return active_;
  }
  ~Inflater() {
    if (active_) inflateEnd(&stream_);
  }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool active_ = false;
};

std::string ZlibMessage(const z_stream& stream, int status) {
  if (stream.msg) return stream.msg;
  return zError(status == Z_NEED_DICT ? Z_DATA_ERROR : status);
}

}  // namespace

BlockStreamer::BlockStreamer(size_t output_chunk)
    : output_chunk_(std::max<size_t>(output_chunk, 1)),
      input_(std::make_unique<uint8_t[]>(kInputChunk)),
      output_(std::make_unique<uint8_t[]>(output_chunk_)) {}

BlockStreamer::~BlockStreamer() = default;

StreamResult BlockStreamer::Stream(ByteSource& part, const Block& block, const ContentSink& sink,
                                   const std::function<void()>& between_chunks) {
  Inflater inflater;
  if (block.compressed && !inflater.Init()) return {StreamStatus::kBadData, zError(Z_MEM_ERROR)};
  z_stream& stream = inflater.stream();
  bool wanted = true;
  int status = Z_OK;
  uint64_t done = 0;
  // Content is gathered in the output buffer and handed on when it is full
  // (and at the end), so that the sink gets large pieces whatever the input
  // chunks inflate to: each piece is a system call under the sink.
  size_t filled = 0;
  const auto hand_on = [&] {
    if (wanted && filled > 0) wanted = sink(output_.get(), filled);
    filled = 0;
  };
  while (done < block.length) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kInputChunk, block.length - done));
    if (!part.ReadExactly(block.data_offset + done, input_.get(), n)) return {StreamStatus::kDamaged, {}};
    done += n;
    if (!block.compressed) {
      for (size_t taken = 0; wanted && taken < n;) {
        const size_t piece = std::min(n - taken, output_chunk_ - filled);
        std::memcpy(output_.get() + filled, input_.get() + taken, piece);
        filled += piece;
        taken += piece;
        if (filled == output_chunk_) hand_on();
      }
    } else if (wanted && status != Z_STREAM_END) {
      stream.next_in = input_.get();
      stream.avail_in = Narrow<uInt>(n);
      while (wanted && status != Z_STREAM_END) {
        stream.next_out = output_.get() + filled;
        stream.avail_out = Narrow<uInt>(output_chunk_ - filled);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_NEED_DICT || (status < 0 && status != Z_BUF_ERROR))
          return {StreamStatus::kBadData, ZlibMessage(stream, status)};
        filled = output_chunk_ - stream.avail_out;
        if (filled == output_chunk_ || status == Z_STREAM_END)
          hand_on();
        else
          break;  // the input chunk is used up
      }
    }
    if (between_chunks) between_chunks();
  }
  hand_on();
  if (block.compressed && wanted && status != Z_STREAM_END)
    return {StreamStatus::kBadData, "unexpected end of compressed data"};
  return {};
}

}  // namespace package
