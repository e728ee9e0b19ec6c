// The extraction walk. Blocks are streamed and inflated (or decoded from
// their LZMA stream) into the write queue, whose writer writes the target
// files in the walk's order while the walk goes on; memory does not grow
// with entry size. Pending window messages run between blocks and after
// every chunk, and while the walk waits for the writer.
#include "package/extraction.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "package/agent_copy.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/checksum.h"
#include "package/lzma_stream.h"
#include "package/run_pauses.h"
#include "util/narrow.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace package {
namespace {

// An entry header is a name and a date; anything longer is damage.
constexpr size_t kMaxHeader = 4096;

// The extraction's files as the walk sees them: steps put into the write
// queue, carried out by the host's writer in the same order, now or a
// little later. When the queue is full the walk waits for the writer.
class QueuedFiles {
 public:
  QueuedFiles(ExtractionHost& host, const std::string& folder)
      : player_(host, folder), runner_(host.StartWriter(queue_, player_)) {}
  QueuedFiles(const QueuedFiles&) = delete;
  QueuedFiles& operator=(const QueuedFiles&) = delete;
  // Every step is carried out before the writer goes: no file stays open.
  ~QueuedFiles() { Drain(); }

  void Put(const WriteStep& step) {
    while (!queue_.Put(step)) runner_->WaitForProgress();
    runner_->StepsPut();
  }
  void Content(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t taken = queue_.PutContent(data, size);
      if (taken == 0) {
        runner_->WaitForProgress();
        continue;
      }
      runner_->StepsPut();
      data += taken;
      size -= taken;
    }
  }
  // Returns when every step put so far has been carried out.
  void Drain() {
    while (!queue_.Idle()) runner_->WaitForProgress();
  }
  const StepPlayer& Player() const { return player_; }

 private:
  WriteQueue queue_;
  StepPlayer player_;
  std::unique_ptr<WriteRunner> runner_;
};

// The entry the walk is in, from its header to its end.
struct OpenEntry {
  bool open = false;
  bool skip = false;     // an empty header: nothing is written
  bool refused = false;  // no plain file name: nothing is written, the failure is counted
  uint32_t dos_date = 0;
  uint64_t data_size = 0;
};

class Extraction : private RecordHandler {
 public:
  Extraction(const ExtractRequest& request, ExtractionHost& host) : request_(request), host_(host) {}
  ExtractResult Run();

 private:
  // Both return false when the part is damaged; failure_ says how.
  bool ExtractPart(ByteSource& part, const std::string& path, const Trailer& trailer, bool first);
  bool HandleEntry(ByteSource& part, const std::string& path, const Block& block);
  bool HandleLzmaBlock(ByteSource& part, const std::string& path, const Block& block);
  void WriteAgentCopy(ByteSource& part);
  // Shows the first file that could not be written, once the writer has
  // come to it.
  void ReportFirstFailure();
  void Fail(const std::string& path, const StreamResult& stream);
  // How the extraction ended, in the order the user is to learn it.
  Outcome Ending(bool go_on) const;
  // An entry's file: started by its header, fed its content, ended.
  void BeginEntry(std::string_view header);
  void EntryData(const uint8_t* data, size_t size);
  void EndEntry();
  // The walk stopped inside an entry: its file is closed as it is.
  void AbandonEntry();
  // The walk leaves the entry it is in; true when its file is to be closed.
  bool LeaveEntry();
  // The records of an LZMA stream are entries.
  void BeginRecord(std::string_view header) override { BeginEntry(header); }
  void RecordData(const uint8_t* data, size_t size) override { EntryData(data, size); }
  void EndRecord() override { EndEntry(); }

  const ExtractRequest& request_;
  ExtractionHost& host_;
  ExtractResult result_;
  // A part cut short, or data the decoder refused: what the user is told.
  std::string failure_;
  BlockStreamer streamer_;
  int block_counter_ = 0;
  uint64_t entries_start_ = 0;
  // The code page of the entry names, as part 1 tells it.
  uint16_t code_page_ = 0;
  // Every name met so far (upper-cased), with the number of its file: the
  // first entry of a name creates the file, later ones add to it.
  std::map<std::string, uint32_t> names_;
  OpenEntry open_;
  QueuedFiles* files_ = nullptr;  // while Run runs
  bool failure_shown_ = false;
  // LZMA packages: the reader of their streams, made at their mark block.
  EntryCompression compression_ = EntryCompression::kZlib;
  std::unique_ptr<LzmaStreamReader> lzma_;
  BlockStreamer lzma_input_{BlockStreamer::kInputChunk};
};

void Extraction::ReportFirstFailure() {
  if (failure_shown_ || files_->Player().Failures() == 0) return;
  failure_shown_ = true;
  const WriteFailure& failure = files_->Player().FirstFailure();
  const std::string diagnosis =
      Concat({failure.reason, "<P>", "  Data Size: <T>", std::to_string(failure.data_size), " Bytes<P>",
              "  File Size:  <T>", std::to_string(host_.FileSize(failure.target)), " Bytes<P>",
              "  Bytes Free: <T>", std::to_string(int64_t(host_.DiskFreeBytes(failure.target))), " Bytes"});
  host_.ShowError(Concat({failure.target, "<P><P>Unable to save Extracted File!<P><P>", diagnosis}));
}

void Extraction::Fail(const std::string& path, const StreamResult& stream) {
  result_.verdict = false;
  result_.engine_command.clear();
  if (stream.status == StreamStatus::kBadData)
    failure_ = Concat({path, "<P><P>Unable to decompress the setup file:<P>", stream.message});
  else
    failure_ = Concat(
        {path, "<P><P>The setup file is incomplete or damaged.<P><P>Please download or copy it again."});
}

void Extraction::BeginEntry(std::string_view header) {
  open_ = OpenEntry{};
  open_.open = true;
  const EntryHeader entry = ParseEntryHeader(header);
  if (header.empty()) {
    open_.skip = true;
    return;
  }
  if (entry.is_engine) result_.engine_command = entry.text;
  if (entry.name_item.find('*') != std::string::npos) result_.engine_command = entry.name_item;
  open_.dos_date = entry.dos_date;
  WriteStep step;
  step.name = entry.name;
  step.code_page = code_page_;
  // Names are plain file names: anything else would write outside the
  // target folder, so it is refused and reported like a failed write.
  if (!IsPlainFileName(entry.name)) {
    open_.refused = true;
    step.kind = WriteStep::Kind::kRefuse;
    files_->Put(step);
    return;
  }
  // The first entry of a name creates its file; a later one adds to the
  // file this extraction created, and to nothing else.
  const auto [known, first] = names_.try_emplace(UpperCaseAscii(entry.name), Narrow<uint32_t>(names_.size()));
  step.kind = first ? WriteStep::Kind::kCreate : WriteStep::Kind::kAppendTo;
  step.file = known->second;
  files_->Put(step);
  // Each distinct file steps the progress once.
  if (first) host_.ProgressStep();
}

void Extraction::EntryData(const uint8_t* data, size_t size) {
  if (!open_.open || open_.skip) return;
  open_.data_size += size;
  if (!open_.refused) files_->Content(data, size);
}

bool Extraction::LeaveEntry() {
  if (!open_.open) return false;
  open_.open = false;
  return !open_.skip;
}

void Extraction::EndEntry() {
  if (!LeaveEntry()) return;
  WriteStep step;
  step.kind = WriteStep::Kind::kFinish;
  step.dos_date = open_.dos_date;
  step.data_size = open_.data_size;
  files_->Put(step);
  ReportFirstFailure();
}

void Extraction::AbandonEntry() {
  if (!LeaveEntry()) return;
  WriteStep step;
  step.kind = WriteStep::Kind::kAbandon;
  files_->Put(step);
}

bool Extraction::HandleEntry(ByteSource& part, const std::string& path, const Block& block) {
  // In an LZMA package the mark comes first; stored entries stand between
  // streams, never inside one.
  if (compression_ == EntryCompression::kLzma && (!lzma_ || block.compressed || lzma_->InStream()))
    return HandleLzmaBlock(part, path, block);
  std::string header;
  bool in_header = true;
  bool skip = false;
  const auto sink = [&](const uint8_t* data, size_t size) {
    if (skip) return true;
    if (in_header) {
      const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
      const size_t header_part = zero ? static_cast<size_t>(zero - data) : size;
      if (header.size() + header_part > kMaxHeader) {
        skip = true;
        return true;
      }
      header.append(reinterpret_cast<const char*>(data), header_part);
      if (!zero) return true;
      in_header = false;
      BeginEntry(header);
      data += header_part + 1;
      size -= header_part + 1;
    }
    EntryData(data, size);
    return true;
  };
  const StreamResult streamed = streamer_.Stream(part, block, sink, [this] { host_.PumpMessages(); });
  if (streamed.status != StreamStatus::kComplete) {
    AbandonEntry();
    Fail(path, streamed);
    return false;
  }
  // No 0x00 at all: the header is empty and the entry is skipped.
  if (in_header || skip) return true;
  EndEntry();
  return true;
}

bool Extraction::HandleLzmaBlock(ByteSource& part, const std::string& path, const Block& block) {
  if (!lzma_) {
    // The first entry block of an LZMA package is its mark.
    std::string mark(kLzmaMark.size(), '\0');
    if (!block.compressed || block.length != kLzmaMark.size() ||
        !part.ReadExactly(block.data_offset, mark.data(), mark.size()) || mark != kLzmaMark) {
      Fail(path, {StreamStatus::kDamaged, {}});
      return false;
    }
    lzma_ = std::make_unique<LzmaStreamReader>();
    return true;
  }
  if (!block.compressed) {
    Fail(path, {StreamStatus::kDamaged, {}});
    return false;
  }
  const StreamResult streamed =
      ReadLzmaBlock(*lzma_, lzma_input_, part, block, *this, [this] { host_.PumpMessages(); });
  if (streamed.status != StreamStatus::kComplete) {
    AbandonEntry();
    Fail(path, streamed);
    return false;
  }
  return true;
}

void Extraction::WriteAgentCopy(ByteSource& part) {
  const std::string name = FileNamePart(request_.agent_copy_name);
  if (name.empty() || entries_start_ == 0 || !IsPlainFileName(name)) return;
  const std::string& path = request_.part1_path;
  if (!EndsWith(".exe", path) && !EndsWith(".exe.001", path)) return;
  // The stub image and the header lists, with an agent trailer of their own.
  Trailer record = ReadTrailer(part);
  record.agent_mode = 1;
  record.trailer_size = kTrailerSize;
  const TrailerBytes trailer = SerializeTrailer(record);
  const AgentCopyLayout layout = PlanAgentCopy(part, entries_start_);
  const std::string target = Concat({request_.target_folder, "\\", name});
  // The name comes from the agent list, which the system's code page reads.
  auto writer = host_.CreateEntryFile(request_.target_folder, name, 0);
  if (!writer) return;
  // Copies `count` bytes of the setup file from `from`, with the patches
  // (at offsets of the setup file) applied on the way.
  std::vector<uint8_t> buffer(BlockStreamer::kInputChunk);
  const auto copy = [&](uint64_t from, uint64_t count, const std::vector<HeaderPatch>& patches) {
    for (uint64_t done = 0; done < count;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count - done));
      const uint64_t at = from + done;
      if (part.ReadAt(at, buffer.data(), n) != n) return false;
      for (const HeaderPatch& patch : patches)
        for (uint64_t i = 0; i < patch.bytes.size(); ++i)
          if (patch.offset + i >= at && patch.offset + i < at + n)
            buffer[Narrow<size_t>(patch.offset + i - at)] = patch.bytes[Narrow<size_t>(i)];
      if (!writer->Append(buffer.data(), n)) return false;
      done += n;
    }
    return true;
  };
  if (!copy(0, entries_start_, layout.patches) || !writer->Append(trailer.data(), trailer.size())) return;
  if (layout.table_size > 0) {
    // The setup's signature follows, 8-byte aligned as the table must be.
    const std::array<uint8_t, 8> padding{};
    if (!writer->Append(padding.data(), Narrow<size_t>(layout.table_offset - layout.package_end)) ||
        !copy(layout.table_source, layout.table_size, {}))
      return;
  }
  if (writer->Finish(host_.FileDate(path)))
    host_.Trace(Concat({std::to_string(host_.ProcessId()), " New AU-Agent: ", target}));
}

bool Extraction::ExtractPart(ByteSource& part, const std::string& path, const Trailer& trailer, bool first) {
  uint64_t part_length = part.Size();
  if (const uint64_t end = PackageEndOffset(part); end > 0) part_length = end;
  host_.Trace(Concat({"FileLen=", std::to_string(part_length)}));
  if (!trailer.HasMagic()) return true;
  if (first) host_.ProgressReset(trailer.files_count);
  if (!host_.CreateFolder(request_.target_folder)) {
    const std::string reason = host_.LastErrorText();
    host_.ShowError(Concat({request_.target_folder, "<P><P>Unable to create Directory!<P><P>", reason}));
  }

  const int header_blocks = HeaderListCount(trailer);
  if (first) {
    // The options list names the compression of the entries. A package of
    // any other kind than zlib and LZMA begins its entries with a mark of
    // its own, which the zlib path refuses before any file is written.
    const std::optional<HeaderLists> lists = ReadHeaderLists(part, trailer);
    if (lists && CompressionOf(lists->options_list) == EntryCompression::kLzma)
      compression_ = EntryCompression::kLzma;
  }
  BlockWalker walker(part, trailer);
  Block block;
  for (;;) {
    host_.PumpMessages();
    const WalkStep step = walker.Next(block);
    if (step == WalkStep::kEnd) break;
    if (step == WalkStep::kTruncated) {
      Fail(path, {StreamStatus::kDamaged, {}});
      return false;
    }
    ++block_counter_;
    if (block_counter_ == header_blocks) entries_start_ = walker.Position();
    if (block_counter_ > header_blocks && !HandleEntry(part, path, block)) return false;
  }
  // The part's files are on the disk before anything comes after them (the
  // agent copy, the next disk's prompt), and a file that could not be
  // written is told before.
  files_->Drain();
  ReportFirstFailure();
  if (first) WriteAgentCopy(part);
  return true;
}

Outcome Extraction::Ending(bool go_on) const {
  if (!failure_.empty()) return Outcome::Failed(failure_);
  if (!result_.verdict) return Outcome::Failed(request_.bad_checksum_text);
  // An engine started beside a missing or partial file would install damage.
  if (result_.write_errors > 0)
    return Outcome::FailedAndShown(
        Concat({std::to_string(result_.write_errors), " files could not be written"}));
  if (!go_on) return Outcome::Declined();
  return Outcome::Done();
}

ExtractResult Extraction::Run() {
  const uint64_t started = host_.Milliseconds();
  bool go_on = true;
  std::string path = request_.part1_path;
  host_.ProgressReset(0);
  QueuedFiles files(host_, request_.target_folder);
  files_ = &files;
  Trailer trailer;
  for (int number = 1;; ++number) {
    if (auto part = host_.OpenPart(path)) {
      trailer = ReadTrailer(*part);
      if (number == 1) {
        host_.Trace(Concat({"FileInfo.FilesCount=", std::to_string(trailer.files_count)}));
        code_page_ = trailer.code_page;
      }
      result_.verdict = ChecksumVerdict(PackageChecksum(*part, trailer.trailer_size), trailer.checksum);
      if (!result_.verdict || !ExtractPart(*part, path, trailer, number == 1)) break;
    }
    if (!trailer.HasFlag(kSpanned)) break;
    host_.SetAutoPlayCancel();
    path = PartFilePath(request_.part1_path, number + 1);
    if (request_.force_prompt || !host_.FileExists(path)) {
      host_.EjectCD(path);
      // The number for a set of disks, the file name for parts downloaded
      // or copied one by one.
      const std::string text =
          ReplaceStr(ReplaceStr(request_.disk_prompt, "<DISK_NUM>", std::to_string(number + 1)),
                     "<DISK_FILE>", FileNamePart(path));
      do {
        go_on = host_.ConfirmDisk(text);
        host_.WaitPumping(setup::kAfterDiskPromptMs);
      } while (go_on && !host_.FileExists(path));
    }
    host_.ProgressStep();
    if (!go_on) break;
  }
  if (!go_on) {
    result_.engine_command.clear();
  } else if (lzma_ && lzma_->InStream() && result_.verdict && failure_.empty()) {
    // The last part ended inside a compressed stream: parts are missing
    // their end.
    Fail(path, {StreamStatus::kDamaged, {}});
  }
  // An entry the walk stopped in (a cancelled disk prompt, damage) is
  // closed as it is; the writer catches up before the walk ends.
  AbandonEntry();
  files.Drain();
  ReportFirstFailure();
  result_.write_errors = Narrow<int>(files.Player().Failures());
  result_.outcome = Ending(go_on);
  host_.Trace(Concat({"UnCompressTime: ", std::to_string(host_.Milliseconds() - started), " MS"}));
  host_.Trace("");
  if (const uint32_t pause = setup::Paced(request_.pacing, setup::kExtractionEndMs)) host_.WaitPumping(pause);
  files_ = nullptr;
  return result_;
}

}  // namespace

ExtractResult ExtractPackage(const ExtractRequest& request, ExtractionHost& host) {
  return Extraction(request, host).Run();
}

}  // namespace package
