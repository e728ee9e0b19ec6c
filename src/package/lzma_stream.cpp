// Decoding the LZMA streams of a package with the LZMA SDK's decoder. The
// decoder writes into its dictionary, a ring buffer, and the records are read
// straight out of it: no buffer beyond the dictionary holds decoded data.
#include "package/lzma_stream.h"

#include <LzmaDec.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "util/delimited_list.h"
#include "util/narrow.h"
#include "util/string_ops.h"

namespace package {
namespace {

// An entry header is a name and a date; anything longer is damage.
constexpr size_t kMaxRecordHeader = 4096;
constexpr size_t kLengthSize = 8;
constexpr size_t kCheckSize = 4;
constexpr const char* kCorrupt = "the compressed data is corrupt";

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc g_allocator = {Allocate, Release};

uint64_t LoadLE64(const uint8_t* p) { return uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32; }

// Splits decoded bytes into records and checks each record's Adler-32.
class RecordParser {
 public:
  // False with `error` set when the bytes cannot be records.
  bool Take(const uint8_t* data, size_t size, RecordHandler& handler, std::string& error);
  // Between two records, where a stream may end.
  bool AtRecordStart() const { return part_ == Part::kHeader && header_.empty(); }

 private:
  enum class Part { kHeader, kLength, kContent, kCheck };
  void Check(const uint8_t* data, size_t size) { adler_ = adler32(adler_, data, Narrow<uInt>(size)); }

  Part part_ = Part::kHeader;
  std::string header_;
  uint8_t fixed_[kLengthSize] = {};  // the length or the check value being gathered
  size_t fixed_filled_ = 0;
  uint64_t remaining_ = 0;
  uLong adler_ = adler32(0, nullptr, 0);
};

bool RecordParser::Take(const uint8_t* data, size_t size, RecordHandler& handler, std::string& error) {
  while (size > 0) {
    switch (part_) {
      case Part::kHeader: {
        const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
        const size_t n = zero ? static_cast<size_t>(zero - data) : size;
        if (header_.size() + n > kMaxRecordHeader) {
          error = kCorrupt;
          return false;
        }
        header_.append(reinterpret_cast<const char*>(data), n);
        if (!zero) {
          Check(data, size);
          return true;
        }
        Check(data, n + 1);
        data += n + 1;
        size -= n + 1;
        part_ = Part::kLength;
        break;
      }
      case Part::kLength:
      case Part::kCheck: {
        const size_t wanted = part_ == Part::kLength ? kLengthSize : kCheckSize;
        const size_t n = std::min(size, wanted - fixed_filled_);
        std::memcpy(fixed_ + fixed_filled_, data, n);
        fixed_filled_ += n;
        data += n;
        size -= n;
        if (fixed_filled_ < wanted) return true;
        fixed_filled_ = 0;
        if (part_ == Part::kLength) {
          Check(fixed_, kLengthSize);
          remaining_ = LoadLE64(fixed_);
          handler.BeginRecord(header_);
          part_ = remaining_ > 0 ? Part::kContent : Part::kCheck;
          break;
        }
        if (LoadLE32(fixed_) != adler_) {
          error = "the check value of an entry does not match its content";
          return false;
        }
        handler.EndRecord();
        header_.clear();
        adler_ = adler32(0, nullptr, 0);
        part_ = Part::kHeader;
        break;
      }
      case Part::kContent: {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, remaining_));
        Check(data, n);
        handler.RecordData(data, n);
        data += n;
        size -= n;
        remaining_ -= n;
        if (remaining_ == 0) part_ = Part::kCheck;
        break;
      }
    }
  }
  return true;
}

const char* DecoderError(SRes result) {
  return result == SZ_ERROR_MEM ? "not enough memory for the dictionary" : kCorrupt;
}

}  // namespace

EntryCompression CompressionOf(std::string_view options_list) {
  const std::string value = SUB::Value(options_list, kCompressionOption, "");
  if (value.empty() || SameTextNoCase(value, "zlib")) return EntryCompression::kZlib;
  if (SameTextNoCase(value, kLzmaCompression)) return EntryCompression::kLzma;
  return EntryCompression::kUnknown;
}

struct LzmaStreamReader::State {
  State() { LzmaDec_Construct(&decoder); }
  ~State() { LzmaDec_Free(&decoder, &g_allocator); }

  // Hands the decoded bytes from `handed` up to the decoder's position to
  // the records.
  bool HandOn(RecordHandler& handler) {
    const size_t end = decoder.dicPos;
    const size_t start = std::exchange(handed, end);
    return end == start || records.Take(decoder.dic + start, end - start, handler, error);
  }
  bool Fail(const char* message) {
    error = message;
    return false;
  }
  bool Begin();
  bool Decode(const uint8_t* in, size_t left, RecordHandler& handler);

  CLzmaDec decoder;
  RecordParser records;
  uint8_t properties[kLzmaPropertiesSize] = {};
  size_t properties_filled = 0;
  bool in_stream = false;
  bool ended = false;  // the stream ended in this block: nothing may follow
  uint32_t dictionary = 0;
  size_t handed = 0;  // dictionary position up to which the records have the bytes
  std::string error;
};

// The properties are complete: the dictionary is checked and allocated.
bool LzmaStreamReader::State::Begin() {
  dictionary = LoadLE32(properties + 1);
  if (dictionary > kMaxLzmaDictionary)
    return Fail("the compressed data asks for a dictionary above the 64 MiB this setup program allows");
  const SRes allocated = LzmaDec_Allocate(&decoder, properties, kLzmaPropertiesSize, &g_allocator);
  if (allocated != SZ_OK) return Fail(DecoderError(allocated));
  LzmaDec_Init(&decoder);
  handed = 0;
  return true;
}

bool LzmaStreamReader::State::Decode(const uint8_t* in, size_t left, RecordHandler& handler) {
  while (left > 0) {
    // The stream ends between records, and its block with it.
    if (ended) return Fail(kCorrupt);
    if (properties_filled < kLzmaPropertiesSize) {
      const size_t taken = std::min(left, kLzmaPropertiesSize - properties_filled);
      std::memcpy(properties + properties_filled, in, taken);
      properties_filled += taken;
      in += taken;
      left -= taken;
      if (properties_filled == kLzmaPropertiesSize && !Begin()) return false;
      continue;
    }
    if (decoder.dicPos == decoder.dicBufSize) {
      // The ring buffer is full: what it holds goes on before it is reused.
      if (!HandOn(handler)) return false;
      decoder.dicPos = 0;
      handed = 0;
    }
    const size_t limit = std::min(decoder.dicBufSize, handed + kOutputPiece);
    SizeT consumed = left;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result = LzmaDec_DecodeToDic(&decoder, limit, in, &consumed, LZMA_FINISH_ANY, &status);
    in += consumed;
    left -= consumed;
    if (result != SZ_OK) return Fail(DecoderError(result));
    if (decoder.dicPos == limit && !HandOn(handler)) return false;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
      if (!HandOn(handler)) return false;
      if (!records.AtRecordStart()) return Fail(kCorrupt);
      in_stream = false;
      ended = true;
    }
  }
  return true;
}

LzmaStreamReader::LzmaStreamReader() : state_(std::make_unique<State>()) {}
LzmaStreamReader::~LzmaStreamReader() = default;

bool LzmaStreamReader::InStream() const { return state_->in_stream; }
uint32_t LzmaStreamReader::DictionarySize() const { return state_->dictionary; }
const std::string& LzmaStreamReader::Error() const { return state_->error; }

void LzmaStreamReader::BeginBlock() {
  State& s = *state_;
  s.ended = false;
  if (s.in_stream) return;
  s.in_stream = true;
  s.properties_filled = 0;
}

bool LzmaStreamReader::Feed(const uint8_t* data, size_t size, RecordHandler& handler) {
  return state_->Decode(data, size, handler);
}

bool LzmaStreamReader::EndBlock(RecordHandler& handler) { return state_->HandOn(handler); }

StreamResult ReadLzmaBlock(LzmaStreamReader& reader, BlockStreamer& streamer, ByteSource& part,
                           const Block& block, RecordHandler& handler,
                           const std::function<void()>& between_chunks) {
  // The stream's bytes arrive as a stored block's would; the decoder takes
  // them piece by piece.
  Block raw = block;
  raw.compressed = false;
  reader.BeginBlock();
  bool sound = true;
  StreamResult result = streamer.Stream(
      part, raw, [&](const uint8_t* data, size_t size) { return sound = reader.Feed(data, size, handler); },
      between_chunks);
  if (result.status == StreamStatus::kComplete && !(sound && reader.EndBlock(handler)))
    result = {StreamStatus::kBadData, reader.Error()};
  return result;
}

}  // namespace package
