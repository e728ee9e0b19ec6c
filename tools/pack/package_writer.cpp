// The package writer. Files are read and compressed one entry at a time, so
// memory stays at about twice the entry size whatever the files' sizes.
#include "package_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <utility>

#include "byte_view.h"
#include "choices.h"
#include "file_io.h"
#include "lzma_encoder.h"
#include "original_file.h"
#include "output_file.h"
#include "package/block_walk.h"
#include "package/checksum.h"
#include "package/file_info.h"
#include "package/lzma_stream.h"
#include "package/package_format.h"
#include "package/run_pauses.h"
#include "scramble_encode.h"
#include "source_files.h"
#include "stub_branding.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

// Each item is enclosed in '|' separators. Example: {"a", "b"} gives "|a|b|", and an empty list
// gives "|".
std::string MakeList(std::initializer_list<std::string> items) {
  std::string list = "|";
  for (const auto& item : items) list += item + "|";
  return list;
}

// Appends the four bytes StoreLE32 writes for value.
void AppendLE32(std::string& out, uint32_t value) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

// One-shot compression: output is sized by deflateBound, so a single deflate call with Z_FINISH
// can finish, and only Z_STREAM_END counts as success.
bool Deflate(const std::string& input, int level, std::string& output) {
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) return false;
  output.resize(deflateBound(&stream, Narrow<uLong>(input.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = Narrow<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = Narrow<uInt>(output.size());
  const int result = deflate(&stream, Z_FINISH);
  // The buffer is trimmed to the bytes actually produced; deflateEnd runs on every path after a
  // successful init.
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

// Reads a whole file into bytes. The size comes from the filesystem; files above 1 GiB (1 << 30
// bytes) and short reads fail, with reason set.
bool ReadWholeFile(const fs::path& path, Bytes& bytes, std::string& reason) {
  File file = OpenFile(path, "rb");
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  if (!file || ec) {
    // A size error is reported in preference to the open error.
    reason = ec ? ec.message() : LastErrorReason();
    return false;
  }
  if (size > (uint64_t{1} << 30)) {
    reason = "larger than 1 GiB";
    return false;
  }
  bytes.resize(Narrow<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    reason = LastErrorReason();
    return false;
  }
  return true;
}

// Runs one build. It holds references to the request, its project and the result, so those must
// outlive it.
class Writer {
 public:
  Writer(const BuildRequest& request, BuildResult& result)
      : request_(request), project_(request.project), result_(result) {}

  // False when the build failed; error() says why.
  bool Run();
  const PackError& error() const { return error_; }

 private:
  // Records the error and returns false, so a step can write "return Fail(...)"; input is the
  // default exit code.
  bool Fail(const std::string& message, ExitCode code = ExitCode::kInput) {
    error_ = {code, message};
    return false;
  }
  // Keeps the failure of a step.
  template <typename T>
  bool Take(const Result<T>& step) {
    // Copies the error only from a failed step, leaving an earlier stored error otherwise
    // untouched.
    if (!step) error_ = step.error();
    return step.ok();
  }
  bool ReadStub();
  bool CheckPartSize();
  void MakeSpaceTable();
  void MakeHeaderLists();
  bool OpenPart();
  bool Write(const void* data, size_t size);
  bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
  bool WriteBlock(const std::string& data, bool compressed);
  bool FinishPart(bool another_follows);
  bool WriteFileEntries(const SourceFile& file);
  // LZMA applies only when the project asks for it and there are files; a web setup, which
  // collects none, never uses it.
  bool UsesLzma() const { return project_.lzma && !files_.empty(); }
  bool WriteLzmaMark();
  bool WriteLzmaStream(std::vector<const SourceFile*> files);
  bool WriteLzmaChunk(const uint8_t* data, size_t size);
  bool CommitParts();
  void AddWarnings();
  package::Trailer BaseTrailer() const;

  const BuildRequest& request_;
  const Project& project_;
  BuildResult& result_;
  PackError error_;

  std::vector<SourceFile> files_;
  Bytes stub_;
  // Bytes needed per cluster size, filled by MakeSpaceTable.
  std::array<uint32_t, package::kSpaceTableEntries> space_{};
  std::string header_lists_;
  // Starts at 2; MakeHeaderLists raises it to 3 when a web list is written and to
  // kOptionsListVersion when options are written.
  uint8_t version_ = 2;
  BuildProgress progress_;

  // Owns every part written so far; part_ points at the last one, the part being filled.
  std::vector<std::unique_ptr<OutputFile>> outputs_;
  OutputFile* part_ = nullptr;
  // The stub's size in part 1, and 0 in each later part.
  uint32_t header_offset_ = 0;
  // A part is split only after it holds at least one block, so an oversized block still gets
  // written somewhere.
  bool part_has_entries_ = false;
  // The largest block, prefix included; AddWarnings reports it for oversized parts.
  uint64_t largest_block_ = 0;
  // The LZMA stream's bytes not yet written as a block.
  std::vector<uint8_t> chunk_;
};

// An LZMA stream is written in blocks of this many bytes (the last one of a
// stream or a part shorter): large enough that the 4-byte lengths cost
// nothing, small enough to fill a part to its last byte.
constexpr size_t kLzmaChunk = size_t{1} << 20;

// Reads the stub, checks it is a stub image without a package, then brands it only when an icon or
// version info is configured.
bool Writer::ReadStub() {
  std::string reason;
  if (!ReadWholeFile(request_.stub_path, stub_, reason))
    return Fail("cannot read the stub " + request_.stub_path + ": " + reason);
  if (!package::IsStubImage(std::span<const uint8_t>(stub_)))
    return Fail("the stub is not a stub image (MZ at 0, PE header at 256): " + request_.stub_path);
  // A nonzero end offset means the stub already has a package appended.
  if (package::PackageEndOffset(std::span<const uint8_t>(stub_)) != 0)
    return Fail("the stub already carries a package: " + request_.stub_path);

  const Branding& branding = project_.branding;
  if (!branding.HasIcon() && !branding.HasVersionInfo()) return true;
  Bytes icon;
  if (branding.HasIcon() && !ReadWholeFile(branding.icon, icon, reason))
    return Fail(project_.LineOf("branding.icon") + "cannot read the icon " + branding.icon + ": " + reason);
  std::string error;
  const std::string original_name = ShownPath(fs::path(request_.output_path).filename());
  switch (BrandStubImage(stub_, branding, icon, original_name, error)) {
    case BrandingFailure::kNone:
      return true;
    case BrandingFailure::kIcon:
      return Fail(project_.LineOf("branding.icon") + "the icon " + branding.icon + " " + error);
    case BrandingFailure::kVersion:
      return Fail("[branding]: " + error);
    case BrandingFailure::kStub:
      return Fail("the stub " + request_.stub_path + " cannot carry the branding: " + error);
  }
  return false;
}

// Entry 0 uses a cluster of 1 byte and entry i a cluster of 2^(8+i) bytes (512, 1024, ...), and
// each size is rounded up to a whole cluster. Example: files of 1000 and 100 bytes at 512 give
// 1024 + 512 = 1536.
void Writer::MakeSpaceTable() {
  // Space the installation needs, per cluster size; saturates instead of wrapping.
  std::vector<uint64_t> sizes;
  for (const auto& f : files_) sizes.push_back(f.size);
  // When an agent is created, the stub's size is counted as one more file.
  if (project_.create_agent) sizes.push_back(stub_.size());
  for (uint32_t i = 0; i < package::kSpaceTableEntries; ++i) {
    const uint64_t cluster = i == 0 ? 1 : uint64_t{1} << (8 + i);
    uint64_t total = 0;
    for (uint64_t s : sizes) total += (s + cluster - 1) / cluster * cluster;
    space_[i] = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFF));
  }
}

void Writer::MakeHeaderLists() {
  // A nonzero request seed wins; otherwise the seed is derived from the project. The seed is
  // stored in the result in both cases.
  result_.seed = request_.seed ? request_.seed : DerivedSeed(project_);
  std::mt19937 random(result_.seed);
  // The generator is drawn from in a fixed order, product token first and web token second;
  // reordering these changes both encodings.
  const std::string agent_list =
      project_.has_agent_list
          ? MakeList({project_.update_url, project_.info_file_name, project_.agent_exe_name,
                      EncodeHeaderFieldRandom(project_.product_token, random), project_.hidden_setup})
          : std::string();
  const std::string language_block = MakeLanguageBlock(project_.languages);
  // Every list is written as a 4-byte length and then its bytes. The language block and the agent
  // list are always present, with length 0 when empty.
  AppendLE32(header_lists_, Narrow<uint32_t>(language_block.size()));
  header_lists_ += language_block;
  AppendLE32(header_lists_, Narrow<uint32_t>(agent_list.size()));
  header_lists_ += agent_list;
  // The web list comes before the options list, so a package with options
  // carries it, empty when there is no web setup.
  // An LZMA package names its compression in the options list (and marks
  // its first entry block, which older readers refuse).
  std::map<std::string, std::string> options = project_.options;
  if (UsesLzma()) options[std::string(package::kCompressionOption)] = std::string(package::kLzmaCompression);
  // The publisher's pacing: older stubs do not know the option and keep
  // their pauses.
  if (project_.no_pauses) options[std::string(setup::kPausesOption)] = std::string(setup::kNoPauses);
  // Writing the web list sets version 3; the options list below raises the version again.
  if (project_.has_web_list || !options.empty()) {
    version_ = 3;
    const std::string web_list =
        project_.has_web_list
            ? MakeList({project_.web_url, project_.web_setup_file_name, project_.always_download,
                        EncodeHeaderFieldRandom(project_.web_token, random), project_.web_setup_size})
            : std::string();
    AppendLE32(header_lists_, Narrow<uint32_t>(web_list.size()));
    header_lists_ += web_list;
  }
  // std::map gives the options sorted by key. Example: {"a": "1", "b": "2"} gives "|a=1|b=2|".
  if (!options.empty()) {
    version_ = package::kOptionsListVersion;
    std::string list = "|";
    for (const auto& [key, value] : options) list += key + "=" + value + "|";
    AppendLE32(header_lists_, Narrow<uint32_t>(list.size()));
    header_lists_ += list;
  }
}

// A part_size of 0 means a single file. Otherwise part 1 must exceed its fixed bytes plus a 4-byte
// block prefix. Example: a 2048-byte stub, 100 bytes of lists and no LZMA need more than 2152
// bytes plus the trailer.
bool Writer::CheckPartSize() {
  if (project_.part_size == 0) return true;
  // Part 1 holds the stub, the header lists and its trailer whatever else.
  const uint64_t mark = UsesLzma() ? 4 + package::kLzmaMark.size() : 0;
  const uint64_t fixed = stub_.size() + header_lists_.size() + mark + package::kTrailerSize;
  if (project_.part_size > fixed + 4) return true;
  return Fail(project_.LineOf("package.part_size") + "part_size = " + std::to_string(project_.part_size) +
              " leaves no room for files in part 1: the stub (" + GroupedNumber(stub_.size()) +
              " bytes), the header lists (" + GroupedNumber(header_lists_.size()) + ") and the trailer (" +
              std::to_string(package::kTrailerSize) + ") take " + GroupedNumber(fixed) +
              " bytes (valid: 0 for one file, or above " + std::to_string(fixed + 4) + ")");
}

package::Trailer Writer::BaseTrailer() const {
  package::Trailer t;
  // header_offset and the checksum are left out here: FinishPart sets the offset and patches the
  // checksum after writing.
  t.mark = 1;
  t.version = version_;
  t.code_page = project_.code_page;
  t.files_count = Narrow<uint32_t>(files_.size());
  t.magic = package::kMagic;
  t.space_table = space_;
  t.flags = project_.flags;
  t.web_setup = project_.web_setup;
  t.confirm_download = project_.confirm_download;
  t.create_agent = project_.create_agent;
  t.agent_mode = project_.agent_mode;
  t.trailer_size = package::kTrailerSize;
  return t;
}

// Part numbers follow the count of parts already opened: part 1 takes the output path, and later
// parts take PartPath.
bool Writer::OpenPart() {
  const int number = static_cast<int>(outputs_.size()) + 1;
  const std::string path = number == 1 ? request_.output_path : PartPath(request_.output_path, number);
  outputs_.push_back(std::make_unique<OutputFile>(path));
  part_ = outputs_.back().get();
  part_has_entries_ = false;
  return Take(part_->Create());
}

bool Writer::Write(const void* data, size_t size) { return Take(part_->Write(data, size)); }

// The length's sign tells the kinds apart: a compressed block stores the length, a stored block
// stores 0u - length. Example: 10 stored bytes give 0xFFFFFFF6. The 0x7FFFFFFF cap keeps the two
// ranges apart.
bool Writer::WriteBlock(const std::string& data, bool compressed) {
  if (data.size() > 0x7FFFFFFF) return Fail("an entry is too large");
  // The trailer is counted too, so the part's trailer still fits after this block.
  const uint64_t needed = 4 + data.size() + package::kTrailerSize;
  // A block too large even for an empty part stays in the current part, which AddWarnings then
  // reports as oversized.
  if (project_.part_size > 0 && part_has_entries_ && part_->Size() + needed > project_.part_size) {
    if (!FinishPart(true) || !OpenPart()) return false;
    header_offset_ = 0;
  }
  const auto length = Narrow<uint32_t>(data.size());
  std::string prefix;
  AppendLE32(prefix, compressed ? length : 0u - length);
  part_has_entries_ = true;
  ++result_.entries;
  if (!compressed) ++result_.stored_entries;
  result_.entry_bytes += data.size();
  largest_block_ = std::max<uint64_t>(largest_block_, 4 + data.size());
  return Write(prefix) && Write(data);
}

// Content comes from memory when file.content is set and from the open file otherwise; only the
// in-memory path uses the offset, while the file is read sequentially.
bool Writer::WriteFileEntries(const SourceFile& file) {
  File input = file.content ? nullptr : OpenFile(file.path, "rb");
  if (!file.content && !input) return Fail("cannot read " + ShownPath(file.path) + ": " + LastErrorReason());
  const auto read = [&](char* into, size_t size, uint64_t offset) {
    if (!file.content) return std::fread(into, 1, size, input.get()) == size;
    std::copy_n(file.content->data() + offset, size, into);
    return true;
  };
  // Every entry of the file repeats the name header and its 0x00 terminator.
  const std::string header = package::MakeEntryHeader(file.name, file.dos_date) + std::string(1, '\0');
  std::string content;
  std::string packed;
  uint64_t done = 0;
  // do-while writes at least one entry, so an empty file still gets one holding only its header.
  // Example: entry_size 1 MiB and a 2.5 MiB file give pieces of 1, 1 and 0.5 MiB.
  do {
    const size_t piece = Narrow<size_t>(std::min<uint64_t>(project_.entry_size, file.size - done));
    content = header;
    content.resize(header.size() + piece);
    if (!read(content.data() + header.size(), piece, done))
      return Fail(
          "cannot read " + ShownPath(file.path) + ": " +
          (input && std::ferror(input.get()) ? LastErrorReason() : "it became shorter while it was packed"));
    done += piece;
    bool written = false;
    if (project_.compress) {
      if (!Deflate(content, project_.level, packed)) return Fail("zlib failed on " + ShownPath(file.path));
      // An entry that does not shrink is stored as it is: the format allows
      // both kinds in one package.
      if (packed.size() < content.size()) {
        if (!WriteBlock(packed, true)) return false;
        written = true;
      }
    }
    if (!written && !WriteBlock(content, false)) return false;
    progress_.done_bytes += piece;
    // A file counts as done only after its last piece.
    if (done >= file.size) ++progress_.done_files;
    if (request_.progress) request_.progress(progress_);
  } while (done < file.size);
  return true;
}

// The mark's length is stored as a positive, compressed-style length, which is what the reader
// checks for. It goes through Write directly, so it never splits a part or counts as an entry.
bool Writer::WriteLzmaMark() {
  std::string block;
  AppendLE32(block, Narrow<uint32_t>(package::kLzmaMark.size()));
  block += package::kLzmaMark;
  return Write(block);
}

bool Writer::WriteLzmaStream(std::vector<const SourceFile*> files) {
  // Each file of the stream counts as one entry, however many blocks the stream takes.
  result_.entries += files.size();
  RecordInput input(std::move(files), [this](uint64_t bytes, bool file_done) {
    progress_.done_bytes += bytes;
    if (file_done) ++progress_.done_files;
    if (file_done && request_.progress) request_.progress(progress_);
  });
  // Output collects in chunk_; full chunks are written as soon as they fill, and the partial rest
  // after encoding ends. Example: 2.5 MiB of output gives two 1 MiB chunks during encoding and 0.5
  // MiB at the end, more blocks where parts split them.
  chunk_.clear();
  chunk_.reserve(kLzmaChunk);
  const auto output = [this](const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t n = std::min(size, kLzmaChunk - chunk_.size());
      chunk_.insert(chunk_.end(), data, data + n);
      data += n;
      size -= n;
      if (chunk_.size() < kLzmaChunk) continue;
      if (!WriteLzmaChunk(chunk_.data(), chunk_.size())) return false;
      chunk_.clear();
    }
    return true;
  };
  LzmaStreamResult stream;
  std::string error;
  const StreamReader read = [&input](uint8_t* buffer, size_t& size) { return input.Read(buffer, size); };
  // An input error is reported first. An empty encoder message means the output callback failed,
  // and its error is already stored.
  if (!EncodeLzmaStream(read, input.TotalSize(), project_.dictionary, output, stream, error)) {
    if (!input.Error().empty()) return Fail(input.Error());
    return error.empty() ? false : Fail(error);
  }
  ++result_.lzma_streams;
  result_.lzma_dictionary = std::max(result_.lzma_dictionary, stream.dictionary);
  // An empty chunk_ writes nothing, because the loop needs size > 0.
  return WriteLzmaChunk(chunk_.data(), chunk_.size());
}

// Unlike WriteBlock, this splits a chunk at part boundaries. CheckPartSize guaranteed room beyond
// the trailer and a prefix, so a fresh part always takes at least one byte and the loop ends.
bool Writer::WriteLzmaChunk(const uint8_t* data, size_t size) {
  // A stream goes on in the next part where this one is full; its blocks
  // fill a part to the byte.
  while (size > 0) {
    size_t n = size;
    if (project_.part_size > 0) {
      // Counts the block's 4-byte prefix and the trailer that must still fit.
      const uint64_t used = part_->Size() + 4 + package::kTrailerSize;
      if (used >= project_.part_size) {
        if (!FinishPart(true) || !OpenPart()) return false;
        header_offset_ = 0;
        continue;
      }
      // Takes only the free room. Example: part_size 1,000,000 and used 999,000 leave n = 1,000.
      n = static_cast<size_t>(std::min<uint64_t>(n, project_.part_size - used));
    }
    std::string prefix;
    AppendLE32(prefix, Narrow<uint32_t>(n));
    part_has_entries_ = true;
    result_.entry_bytes += n;
    largest_block_ = std::max<uint64_t>(largest_block_, 4 + n);
    if (!Write(prefix) || !Write(data, n)) return false;
    data += n;
    size -= n;
  }
  return true;
}

// Appends the trailer, then fixes the end offset and the checksum in place.
bool Writer::FinishPart(bool another_follows) {
  package::Trailer trailer = BaseTrailer();
  trailer.header_offset = header_offset_;
  if (another_follows) trailer.flags |= package::kSpanned;
  const auto bytes = package::SerializeTrailer(trailer);
  if (!Write(bytes.data(), bytes.size())) return false;
  const uint64_t size = part_->Size();
  // Only part 1 records the package end in the stub: 8 bytes, the high 32 bits first. Example: a
  // 5,000-byte part stores high 0 and low 5,000.
  if (outputs_.size() == 1) {
    // The package end offset lives in the stub's DOS area.
    uint8_t end_offset[8];
    StoreLE32(end_offset, static_cast<uint32_t>(size >> 32));
    StoreLE32(end_offset + 4, static_cast<uint32_t>(size));
    if (!Take(part_->WriteAt(package::kPackageEndHighOffset, end_offset, sizeof end_offset))) return false;
  }
  // Flushed before the checksum rereads the temporary file from disk.
  if (!Take(part_->Flush())) return false;

  uint32_t checksum = package::kChecksumOff;
  ChecksumUse use = ChecksumUse::kSwitchedOff;
  // Above the size limit no sum is computed, and the off value stays stored.
  if (size > package::kChecksumSizeLimit) {
    use = ChecksumUse::kAboveLimit;
  } else if (project_.checksum) {
    auto source = OpenFileForReading(part_->TemporaryPath().string());
    if (!source)
      return Fail("cannot read back " + part_->TemporaryPath().string() + ": " + LastErrorReason(),
                  ExitCode::kWrite);
    checksum = package::PackageChecksum(*source, package::kTrailerSize);
    use = ChecksumUse::kChecked;
  }
  uint8_t sum[4];
  StoreLE32(sum, checksum);
  // The trailer starts at size - kTrailerSize, and the sum goes into its checksum field.
  if (!Take(part_->WriteAt(size - package::kTrailerSize + package::trailer_offset::kChecksum, sum, 4)))
    return false;
  // The result's per-part vectors share one index, one entry per finished part.
  result_.parts.push_back(ShownPath(part_->FinalPath()));
  result_.part_sizes.push_back(size);
  result_.part_checksums.push_back(checksum);
  result_.checksum_use.push_back(use);
  return true;
}

bool Writer::CommitParts() {
  // Part 1 last: until it is renamed, the previous setup file is whole.
  for (size_t i = outputs_.size(); i-- > 0;)
    if (!Take(outputs_[i]->Commit())) return false;
  return true;
}

// Warns about parts above part_size, and about a leftover part file just past the last part, which
// the stub never reads.
void Writer::AddWarnings() {
  const size_t parts = result_.parts.size();
  for (size_t i = 0; i < parts && project_.part_size > 0; ++i) {
    if (result_.part_sizes[i] <= project_.part_size) continue;
    result_.warnings.push_back(
        "part " + std::to_string(i + 1) + " has " + GroupedNumber(result_.part_sizes[i]) +
        " bytes, more than part_size = " + std::to_string(project_.part_size) +
        ": a part holds at least one entry, and an entry of up to " + GroupedNumber(largest_block_) +
        " bytes does not fit; lower entry_size to spread files over smaller entries");
  }
  std::error_code ec;
  const std::string stale = PartPath(request_.output_path, static_cast<int>(parts) + 1);
  if (fs::exists(stale, ec))
    result_.warnings.push_back(stale + " is left from an earlier build; this package ends with part " +
                               std::to_string(parts) + ", so the stub never reads it");
}

// Order matters: the space table needs the files and the stub size, CheckPartSize needs the header
// lists, and the 32-bit check keeps the stub plus the lists within a 32-bit header offset.
bool Writer::Run() {
  if (!project_.web_setup) {
    auto files = CollectSourceFiles(project_, request_.files_folder, request_.latest_date);
    if (!Take(files)) return false;
    files_ = std::move(*files);
    if (!Take(PackOriginalFile(project_, files_, result_.warnings))) return false;
  }
  if (!ReadStub()) return false;
  MakeSpaceTable();
  MakeHeaderLists();
  if (!CheckPartSize()) return false;
  if (stub_.size() > 0xFFFFFFFF - header_lists_.size()) return Fail("the stub is too large");
  for (const auto& file : files_) progress_.total_bytes += file.size;
  progress_.total_files = Narrow<uint32_t>(files_.size());
  result_.input_bytes = progress_.total_bytes;
  result_.stub_bytes = stub_.size();
  result_.header_list_bytes = header_lists_.size();

  if (!OpenPart() || !Write(stub_.data(), stub_.size())) return false;
  // The header lists begin right after the stub, so part 1's header offset is the stub's size.
  header_offset_ = Narrow<uint32_t>(stub_.size());
  if (!Write(header_lists_)) return false;
  if (UsesLzma()) {
    if (!WriteLzmaMark()) return false;
    std::vector<const SourceFile*> stream;
    for (const auto& file : files_) {
      stream.push_back(&file);
      // Without solid, each file is encoded as its own stream; with solid, one stream is written
      // at the end for all of them.
      if (!project_.solid && !WriteLzmaStream(std::exchange(stream, {}))) return false;
    }
    if (!stream.empty() && !WriteLzmaStream(std::move(stream))) return false;
  } else {
    for (const auto& file : files_)
      if (!WriteFileEntries(file)) return false;
  }
  result_.files_count = Narrow<uint32_t>(files_.size());
  for (const auto& file : files_) result_.files.emplace_back(file.shown_name, file.size);
  // The last part gets no spanned flag. Warnings come after the commit, so the leftover-part check
  // uses the final part count.
  if (!FinishPart(false) || !CommitParts()) return false;
  AddWarnings();
  return true;
}

}  // namespace

std::string PartPath(const std::string& part1_path, int number) {
  return package::PartFilePath(part1_path, number);
}

// An empty list gives an empty block. Example: one section "en" with a=b gives 0x02, 0x01 "en"
// 0x01 "a=b" 0x01 0x02.
std::string MakeLanguageBlock(const std::vector<LanguageSection>& languages) {
  if (languages.empty()) return std::string();
  std::string block = "\x02";
  for (const auto& section : languages) {
    block += "\x01" + section.name + "\x01";
    for (const auto& [key, value] : section.entries) block += key + "=" + value + "\x01";
    block += "\x02";
  }
  return block;
}

// Mixing 0xFF after each text keeps its boundaries: ("ab", "") hashes differently from ("a", "b").
uint32_t DerivedSeed(const Project& project) {
  // FNV-1a over every text the header lists carry, tokens in plain text:
  // another token or text gives another encoding, the same project the same.
  uint32_t hash = 2166136261u;
  auto add = [&](const std::string& text) {
    for (char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    hash = (hash ^ 0xFFu) * 16777619u;
  };
  add(MakeLanguageBlock(project.languages));
  for (const std::string* text :
       {&project.update_url, &project.info_file_name, &project.agent_exe_name, &project.product_token,
        &project.hidden_setup, &project.web_url, &project.web_setup_file_name, &project.always_download,
        &project.web_token, &project.web_setup_size})
    add(*text);
  // 0 is mapped to 1, so the result's seed is never 0, the value MakeHeaderLists treats as not
  // given.
  return hash == 0 ? 1 : hash;
}

Result<BuildResult> BuildPackage(const BuildRequest& request) {
  BuildResult result;
  // The writer's temporary files are gone with it when it fails; no final
  // path was touched.
  Writer writer(request, result);
  // On failure the writer's stored error is returned in place of the result.
  if (!writer.Run()) return writer.error();
  return result;
}

}  // namespace pack
