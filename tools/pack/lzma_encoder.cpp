// The LZMA encoder's callbacks: the records as its input, the stream's bytes
// as its output.
#include "lzma_encoder.h"

#include <LzmaEnc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "file_io.h"
#include "package/block_walk.h"
#include "package/byte_source.h"
#include "package/lzma_stream.h"
#include "util/narrow.h"

namespace pack {
namespace {

// The SDK's best settings (level 9: binary-tree match finder, 64 fast
// bytes); measured against liblzma's LZMA1 on 60 MB of real files, the same
// ratio within 0.01 % for the same time.
constexpr int kLevel = 9;
// Each record head ends with the content length as 8 little-endian bytes.
constexpr size_t kLengthSize = 8;

// The SDK passes its allocator as the first argument; these callbacks ignore it and go straight to
// malloc and free.
void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc g_allocator = {Allocate, Release};

// Low byte first, cut to `bytes` bytes: LE(0x0102, 2) gives "\x02\x01", and any higher bytes of
// `value` are dropped.
std::string LE(uint64_t value, size_t bytes) {
  std::string out(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// The record head is the entry header built from the name and DOS date, then one zero byte, then
// the 8-byte content length.
std::string RecordHead(const SourceFile& file) {
  return package::MakeEntryHeader(file.name, file.dos_date) + std::string(1, '\0') +
         LE(file.size, kLengthSize);
}

// Each record ends with its Adler-32 as 4 little-endian bytes.
constexpr size_t kCheckSize = 4;

}  // namespace

// State for the record whose content is being read. `adler` runs over the head and the content
// read so far.
struct RecordInput::Open {
  const SourceFile* file = nullptr;
  File handle;
  uint64_t left = 0;
  uLong adler = 0;
};

RecordInput::RecordInput(std::vector<const SourceFile*> files, std::function<void(uint64_t, bool)> done)
    : files_(std::move(files)), done_(std::move(done)) {}

RecordInput::~RecordInput() = default;

// Adds up the same three parts that Read gives for each file (head, content, check value) from the
// listed sizes, without opening any file.
uint64_t RecordInput::TotalSize() const {
  uint64_t total = 0;
  for (const SourceFile* file : files_) total += RecordHead(*file).size() + file->size + kCheckSize;
  return total;
}

// `next_` advances even when the open fails, so a failed file is not tried again. The head becomes
// the pending bytes, and the checksum starts from them.
bool RecordInput::StartFile() {
  const SourceFile& file = *files_[next_++];
  open_ = std::make_unique<Open>();
  open_->file = &file;
  open_->handle = OpenFile(file.path, "rb");
  if (!open_->handle) {
    error_ = "cannot read " + ShownPath(file.path) + ": " + LastErrorReason();
    return false;
  }
  open_->left = file.size;
  pending_ = RecordHead(file);
  pending_at_ = 0;
  // adler32(0, nullptr, 0) gives Adler-32's starting value, 1.
  open_->adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(pending_.data()),
                         Narrow<uInt>(pending_.size()));
  return true;
}

// Each pass fills from one source in a fixed order: pending head or check bytes, then file
// content, then closing the finished file, then opening the next one. A record can therefore span
// many calls. A record can also end and the next begin within one call.
bool RecordInput::Read(uint8_t* buffer, size_t& size) {
  size_t given = 0;
  while (given < size) {
    if (pending_at_ < pending_.size()) {
      const size_t n = std::min(size - given, pending_.size() - pending_at_);
      std::memcpy(buffer + given, pending_.data() + pending_at_, n);
      pending_at_ += n;
      given += n;
      continue;
    }
    if (open_ && open_->left > 0) {
      // `want` is bounded by both the room left in the buffer and the content left, so the cast to
      // size_t cannot lose bits.
      const size_t want = static_cast<size_t>(std::min<uint64_t>(size - given, open_->left));
      const size_t got = std::fread(buffer + given, 1, want, open_->handle.get());
      // A short read is an error either way. ferror tells a read error apart from the file ending
      // before its listed size.
      if (got != want) {
        error_ =
            "cannot read " + ShownPath(open_->file->path) + ": " +
            (std::ferror(open_->handle.get()) ? LastErrorReason() : "it became shorter while it was packed");
        return false;
      }
      open_->adler = adler32(open_->adler, buffer + given, Narrow<uInt>(got));
      open_->left -= got;
      given += got;
      // Progress counts only content bytes; head and check bytes are never reported.
      if (done_) done_(got, false);
      if (open_->left == 0) {
        // After the last content byte, the check value becomes the pending bytes. The next pass
        // gives them out, and the pass after that reaches the branch that closes the file.
        pending_ = LE(open_->adler, kCheckSize);
        pending_at_ = 0;
      }
      continue;
    }
    // Reached only when the open file has no content left and its check value has been given out.
    if (open_) {
      // The record's check value has been given: the file is done.
      open_.reset();
      if (done_) done_(0, true);
    }
    // With no files left, the loop ends with `given` possibly short of `size`. A call after the
    // end returns size 0.
    if (next_ == files_.size()) break;
    if (!StartFile()) return false;
    // An empty file skips the content branch, so its check value, computed over the head alone, is
    // appended straight after the head.
    if (open_->left == 0) pending_ += LE(open_->adler, kCheckSize);
  }
  size = given;
  return true;
}

namespace {

// `stream` must stay the first member: the SDK hands back a pointer to it, and ReadInput treats
// that pointer as the whole bridge.
struct InputBridge {
  ISeqInStream stream;
  const StreamReader* read;
  bool failed = false;
};

SRes ReadInput(void* p, void* buffer, size_t* size) {
  auto* bridge = static_cast<InputBridge*>(p);
  // Records that the reader itself failed, so EncodeLzmaStream leaves `error` empty and the
  // reader's own message is the one reported.
  if ((*bridge->read)(static_cast<uint8_t*>(buffer), *size)) return SZ_OK;
  bridge->failed = true;
  return SZ_ERROR_READ;
}

struct OutputBridge {
  ISeqOutStream stream;
  const std::function<bool(const uint8_t*, size_t)>* output;
  uint64_t written = 0;
  bool failed = false;
};

size_t WriteOutput(void* p, const void* data, size_t size) {
  auto* bridge = static_cast<OutputBridge*>(p);
  // After one refused write, every later write is refused too. Returning 0 instead of `size` is
  // how the SDK learns of the failure.
  if (bridge->failed || !(*bridge->output)(static_cast<const uint8_t*>(data), size)) {
    bridge->failed = true;
    return 0;
  }
  // Counts only the bytes `output` accepted.
  bridge->written += size;
  return size;
}

// Frees the encoder on every way out.
struct Encoder {
  // The handle is null when creation fails; EncodeLzmaStream checks for that before using it.
  CLzmaEncHandle handle = LzmaEnc_Create(&g_allocator);
  ~Encoder() {
    if (handle) LzmaEnc_Destroy(handle, &g_allocator, &g_allocator);
  }
};

}  // namespace

bool EncodeLzmaStream(const StreamReader& read, uint64_t size, uint32_t dictionary,
                      const std::function<bool(const uint8_t* data, size_t size)>& output,
                      LzmaStreamResult& result, std::string& error) {
  Encoder encoder;
  if (!encoder.handle) {
    error = "the LZMA encoder has no memory";
    return false;
  }
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = kLevel;
  props.dictSize = dictionary;
  // The encoder shrinks the dictionary to the stream's size, which the
  // stub then allocates.
  props.reduceSize = static_cast<UInt32>(std::min<uint64_t>(size, 0xFFFFFFFFu));
  // The stream ends with LZMA's end marker, so its end can be found without storing an
  // uncompressed size in it.
  props.writeEndMark = 1;
  props.numThreads = 1;
  uint8_t properties[LZMA_PROPS_SIZE];
  SizeT properties_size = sizeof properties;
  // Both the properties the encoder accepted and their length are checked, because the stream's
  // layout expects exactly package::kLzmaPropertiesSize bytes.
  if (LzmaEnc_SetProps(encoder.handle, &props) != SZ_OK ||
      LzmaEnc_WriteProperties(encoder.handle, properties, &properties_size) != SZ_OK ||
      properties_size != package::kLzmaPropertiesSize) {
    error = "the LZMA encoder refused its settings";
    return false;
  }
  // Properties byte 0 holds lc/lp/pb, and bytes 1 to 4 hold the dictionary size as the encoder
  // actually set it, which may be smaller than requested.
  result.dictionary = LoadLE32(properties + 1);
  // The properties go out before any compressed byte. A refusal here returns false with `error`
  // left empty.
  if (!output(properties, properties_size)) return false;
  InputBridge in{{ReadInput}, &read};
  OutputBridge out{{WriteOutput}, &output};
  const SRes status =
      LzmaEnc_Encode(encoder.handle, &out.stream, &in.stream, nullptr, &g_allocator, &g_allocator);
  // The count is filled in even on failure and covers only what `output` accepted.
  result.compressed_bytes = properties_size + out.written;
  if (status == SZ_OK) return true;
  // Only a failure inside the encoder gets a message here; a failed read or output keeps the
  // caller's own reason.
  if (!in.failed && !out.failed)
    error = status == SZ_ERROR_MEM ? "the LZMA encoder has not enough memory" : "the LZMA encoder failed";
  return false;
}

}  // namespace pack
