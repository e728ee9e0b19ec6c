// Writing the LZMA streams of a package (their layout: src/package/
// lzma_stream.h) with the LZMA SDK's encoder: the files of a stream become
// its records, read in fixed pieces, and the compressed bytes leave as they
// come, so memory is the encoder's own whatever the files' sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source_files.h"

namespace pack {

// The uncompressed bytes of one stream: each file as one record, in order.
class RecordInput {
 public:
  // `done` is told the content bytes read and whether a file ended.
  RecordInput(std::vector<const SourceFile*> files, std::function<void(uint64_t bytes, bool file_done)> done);
  RecordInput(const RecordInput&) = delete;
  RecordInput& operator=(const RecordInput&) = delete;
  ~RecordInput();

  // Fills up to `size` bytes and sets `size` to what it gave (0 at the end);
  // false when a file cannot be read (Error() says why).
  bool Read(uint8_t* buffer, size_t& size);
  const std::string& Error() const { return error_; }
  // The bytes of all the records: what the stream holds uncompressed.
  uint64_t TotalSize() const;

 private:
  bool StartFile();

  std::vector<const SourceFile*> files_;
  std::function<void(uint64_t, bool)> done_;
  size_t next_ = 0;        // the file whose record comes next
  std::string pending_;    // header, length or check bytes not yet given
  size_t pending_at_ = 0;  // how many of them were given
  struct Open;             // the file whose content is being read
  std::unique_ptr<Open> open_;
  std::string error_;
};

struct LzmaStreamResult {
  uint32_t dictionary = 0;  // as written into the stream's properties
  uint64_t compressed_bytes = 0;
};

// The uncompressed bytes of a stream, as RecordInput::Read gives them.
using StreamReader = std::function<bool(uint8_t* buffer, size_t& size)>;

// Encodes what `read` gives (`size` bytes in all, which may shrink the
// dictionary) into one stream and hands its bytes, properties first, to
// `output` (false: stop). The dictionary is `dictionary` bytes, or less for
// a smaller stream. Returns false with `error` set when the encoder failed;
// a failed `read` or `output` leaves `error` empty.
bool EncodeLzmaStream(const StreamReader& read, uint64_t size, uint32_t dictionary,
                      const std::function<bool(const uint8_t* data, size_t size)>& output,
                      LzmaStreamResult& result, std::string& error);

}  // namespace pack
