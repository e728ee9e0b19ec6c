// LZMA packages: how a package says it holds LZMA streams, and the reader of
// those streams. A stream's compressed bytes are cut into ordinary positive
// blocks, as many as it takes and across parts; the stream itself carries
// the entries one after the other as records, so that consecutive files may
// share one stream (a solid package) or each have their own. Memory is the
// stream's dictionary (at most kMaxLzmaDictionary) and fixed buffers,
// whatever the size of the files.
//
// A stream: 5 property bytes (lc/lp/pb, then the dictionary size, 32-bit
// little-endian), then LZMA data ending with the end marker. The block that
// holds the end ends with it; the next positive block starts a new stream.
// A record: the entry header "|name|date|", 0x00, the content length (64-bit
// little-endian), the content, and the Adler-32 of everything before it in
// the record (header, 0x00, length and content), 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/byte_source.h"

namespace package {

// The options list item that names the compression of the entries, and its
// value for LZMA. Without the item the entries are zlib streams.
inline constexpr std::string_view kCompressionOption = "Compression";
inline constexpr std::string_view kLzmaCompression = "lzma";

// The first entry block of an LZMA package: a positive block holding these
// bytes. A reader that does not know LZMA takes it for a zlib stream and
// stops at its first two bytes (they fail zlib's header check), before it
// has written a file; a reader that knows LZMA requires it. A compression
// added later marks its packages the same way (a first positive block that
// zlib refuses at once), so that this reader, which takes any compression
// but LZMA for zlib, refuses them as cleanly.
inline constexpr std::string_view kLzmaMark =
    "Dunvex LZMA entries: this setup program is too old to read them";

// The largest dictionary a stream may ask for: the reader holds the whole
// dictionary in memory.
inline constexpr uint32_t kMaxLzmaDictionary = 64u << 20;
inline constexpr size_t kLzmaPropertiesSize = 5;

enum class EntryCompression { kZlib, kLzma, kUnknown };
// The compression an options list names ("|Compression=lzma|"); kUnknown
// for a name this reader does not know.
EntryCompression CompressionOf(std::string_view options_list);

// Receives the records of the streams in order.
class RecordHandler {
 public:
  virtual ~RecordHandler() = default;
  virtual void BeginRecord(std::string_view header) = 0;
  virtual void RecordData(const uint8_t* data, size_t size) = 0;
  // The record's check value matched.
  virtual void EndRecord() = 0;
};

class LzmaStreamReader {
 public:
  LzmaStreamReader();
  LzmaStreamReader(const LzmaStreamReader&) = delete;
  LzmaStreamReader& operator=(const LzmaStreamReader&) = delete;
  ~LzmaStreamReader();

  // A positive block begins: the start or the continuation of a stream.
  void BeginBlock();
  // Decodes the block's next bytes; records that begin, continue or end in
  // them go to the handler. False when they are no sound stream (Error()
  // says why); the reader must not be used again after that.
  bool Feed(const uint8_t* data, size_t size, RecordHandler& handler);
  // The block is all fed: hands on what is decoded.
  bool EndBlock(RecordHandler& handler);
  const std::string& Error() const;

  // A stream has begun and its end marker has not been met yet.
  bool InStream() const;
  // The dictionary size of the stream last begun.
  uint32_t DictionarySize() const;

  // Decoded content goes to the records in pieces of at most this size, so
  // that writes are large.
  static constexpr size_t kOutputPiece = size_t{1} << 20;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads one positive block of an LZMA package through `streamer` (which
// hands on the block's bytes as they are: construct it with pieces of
// BlockStreamer::kInputChunk) into `reader`. `between_chunks` runs after
// every chunk read.
StreamResult ReadLzmaBlock(LzmaStreamReader& reader, BlockStreamer& streamer, ByteSource& part,
                           const Block& block, RecordHandler& handler,
                           const std::function<void()>& between_chunks = {});

}  // namespace package
