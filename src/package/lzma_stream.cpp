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
          error = "an entry header is too long";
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
          error = Concat({"the check value of ", SUB::Item(header_, 0), " does not match its content"});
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
  return result == SZ_ERROR_MEM ? "not enough memory for the dictionary" : "the compressed data is corrupt";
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
  bool HandOn(RecordHandler& handler, std::string& error) {
    const size_t end = decoder.dicPos;
    const size_t start = std::exchange(handed, end);
    return end == start || records.Take(decoder.dic + start, end - start, handler, error);
  }

  CLzmaDec decoder;
  RecordParser records;
  std::unique_ptr<uint8_t[]> input = std::make_unique<uint8_t[]>(BlockStreamer::kInputChunk);
  uint8_t properties[kLzmaPropertiesSize] = {};
  size_t properties_filled = 0;
  bool in_stream = false;
  uint32_t dictionary = 0;
  uint32_t streams = 0;
  size_t handed = 0;  // dictionary position up to which the records have the bytes
};

LzmaStreamReader::LzmaStreamReader() : state_(std::make_unique<State>()) {}
LzmaStreamReader::~LzmaStreamReader() = default;

bool LzmaStreamReader::InStream() const { return state_->in_stream; }
uint32_t LzmaStreamReader::StreamsBegun() const { return state_->streams; }
uint32_t LzmaStreamReader::DictionarySize() const { return state_->dictionary; }

StreamResult LzmaStreamReader::Read(ByteSource& part, const Block& block, RecordHandler& handler,
                                    const std::function<void()>& between_chunks) {
  State& s = *state_;
  const auto bad = [](std::string message) {
    return StreamResult{StreamStatus::kBadData, std::move(message)};
  };
  std::string error;
  if (!s.in_stream) {
    s.in_stream = true;
    s.properties_filled = 0;
  }
  for (uint64_t done = 0; done < block.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(BlockStreamer::kInputChunk, block.length - done));
    if (!part.ReadExactly(block.data_offset + done, s.input.get(), n)) return {StreamStatus::kDamaged, {}};
    done += n;
    const uint8_t* in = s.input.get();
    size_t left = n;
    if (s.properties_filled < kLzmaPropertiesSize) {
      const size_t taken = std::min(left, kLzmaPropertiesSize - s.properties_filled);
      std::memcpy(s.properties + s.properties_filled, in, taken);
      s.properties_filled += taken;
      in += taken;
      left -= taken;
      if (s.properties_filled < kLzmaPropertiesSize) continue;
      s.dictionary = LoadLE32(s.properties + 1);
      ++s.streams;
      if (s.dictionary > kMaxLzmaDictionary)
        return bad(Concat({"the compressed data asks for a dictionary of ", std::to_string(s.dictionary),
                           " bytes, more than the ", std::to_string(kMaxLzmaDictionary),
                           " bytes this setup program allows"}));
      const SRes allocated = LzmaDec_Allocate(&s.decoder, s.properties, kLzmaPropertiesSize, &g_allocator);
      if (allocated != SZ_OK)
        return bad(allocated == SZ_ERROR_MEM ? DecoderError(allocated)
                                             : "the compressed data has bad properties");
      LzmaDec_Init(&s.decoder);
      s.handed = 0;
    }
    while (left > 0) {
      CLzmaDec& d = s.decoder;
      if (d.dicPos == d.dicBufSize) {
        // The ring buffer is full: what it holds goes on before it is reused.
        if (!s.HandOn(handler, error)) return bad(error);
        d.dicPos = 0;
        s.handed = 0;
      }
      const size_t limit = std::min(d.dicBufSize, s.handed + kOutputPiece);
      SizeT consumed = left;
      ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
      const SRes result = LzmaDec_DecodeToDic(&d, limit, in, &consumed, LZMA_FINISH_ANY, &status);
      in += consumed;
      left -= consumed;
      if (result != SZ_OK) return bad(DecoderError(result));
      if (d.dicPos == limit && !s.HandOn(handler, error)) return bad(error);
      if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
        if (!s.HandOn(handler, error)) return bad(error);
        if (!s.records.AtRecordStart()) return bad("a compressed stream ends inside an entry");
        if (left > 0 || done < block.length) return bad("data follows the end of a compressed stream");
        s.in_stream = false;
        break;
      }
      if (status == LZMA_STATUS_NEEDS_MORE_INPUT) break;
    }
    if (between_chunks) between_chunks();
  }
  if (!s.HandOn(handler, error)) return bad(error);
  return {};
}

}  // namespace package
