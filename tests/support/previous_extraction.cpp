// The extraction walk as stubs had it before LZMA packages, kept unchanged
// but for the name of its entry point (PreviousExtractPackage), so that the
// tests show what an older stub does with a newer package.
#include "previous_extraction.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "package/agent_copy.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/checksum.h"
#include "util/narrow.h"
#include "util/path_ops.h"
#include "util/string_ops.h"

namespace package {
namespace {

// An entry header is a name and a date; anything longer is damage.
constexpr size_t kMaxHeader = 4096;

class Extraction {
 public:
  Extraction(const ExtractRequest& request, ExtractionHost& host) : request_(request), host_(host) {}
  PreviousExtractResult Run();

 private:
  // Both return false when the part is damaged; result_.failure says how.
  bool ExtractPart(ByteSource& part, const std::string& path, const Trailer& trailer, bool first);
  bool HandleEntry(ByteSource& part, const std::string& path, const Block& block);
  void WriteAgentCopy(ByteSource& part);
  void ReportWriteFailure(const std::string& target, uint64_t data_size, const std::string& reason);
  void Fail(const std::string& path, const StreamResult& stream);

  const ExtractRequest& request_;
  ExtractionHost& host_;
  PreviousExtractResult result_;
  BlockStreamer streamer_;
  int block_counter_ = 0;
  uint64_t entries_start_ = 0;
  // The code page of the entry names, as part 1 tells it.
  uint16_t code_page_ = 0;
  // Every name met so far (upper-cased), and whether this extraction created
  // its file: only such a file takes the later entries of the same name.
  std::map<std::string, bool> names_;
};

void Extraction::ReportWriteFailure(const std::string& target, uint64_t data_size,
                                    const std::string& reason) {
  if (++result_.write_errors != 1) return;
  const std::string diagnosis =
      Concat({reason, "<P>", "  Data Size: <T>", std::to_string(data_size), " Bytes<P>", "  File Size:  <T>",
              std::to_string(host_.FileSize(target)), " Bytes<P>", "  Bytes Free: <T>",
              std::to_string(int64_t(host_.DiskFreeBytes(target))), " Bytes"});
  host_.ShowError(Concat({target, "<P><P>Unable to save Extracted File!<P><P>", diagnosis}));
}

void Extraction::Fail(const std::string& path, const StreamResult& stream) {
  result_.verdict = false;
  result_.engine_command.clear();
  if (stream.status == StreamStatus::kBadData)
    result_.failure = Concat({path, "<P><P>Unable to decompress the setup file:<P>", stream.message});
  else
    result_.failure = Concat(
        {path, "<P><P>The setup file is incomplete or damaged.<P><P>Please download or copy it again."});
}

bool Extraction::HandleEntry(ByteSource& part, const std::string& path, const Block& block) {
  std::string header;
  bool in_header = true;
  bool skip = false;
  std::string target;
  std::unique_ptr<EntryWriter> writer;
  bool write_failed = false;
  std::string reason;  // taken when the failure happens, before anything else runs
  uint64_t data_size = 0;
  EntryHeader entry;

  auto start_file = [&] {
    entry = ParseEntryHeader(header);
    if (header.empty()) {
      skip = true;
      return;
    }
    if (entry.is_engine) result_.engine_command = header;
    if (entry.name_item.find('*') != std::string::npos) result_.engine_command = entry.name_item;
    target = Concat({request_.target_folder, "\\", entry.name});
    // Names are plain file names: anything else would write outside the
    // target folder, so it is refused and reported like a failed write.
    if (!IsPlainFileName(entry.name)) {
      write_failed = true;
      reason = "The file name is not a plain file name; the file was not written.";
      return;
    }
    // The first entry of a name creates its file; a later one adds to the
    // file this extraction created, and to nothing else.
    const auto [known, first] = names_.try_emplace(UpperCaseAscii(entry.name), false);
    if (first) {
      writer = host_.CreateEntryFile(request_.target_folder, entry.name, code_page_);
    } else if (known->second) {
      writer = host_.AppendToEntryFile(request_.target_folder, entry.name, code_page_);
    }
    write_failed = !writer;
    if (write_failed)
      reason = first || known->second ? host_.LastErrorText()
                                      : "An earlier part of this file could not be written.";
    if (first) known->second = !write_failed;
    // Each distinct file steps the progress once.
    if (first) host_.ProgressStep();
  };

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
      start_file();
      data += header_part + 1;
      size -= header_part + 1;
      if (skip) return true;
    }
    data_size += size;
    if (!write_failed && size > 0 && !writer->Append(data, size)) {
      write_failed = true;
      reason = host_.LastErrorText();
      writer.reset();
    }
    return true;
  };
  const StreamResult streamed = streamer_.Stream(part, block, sink, [this] { host_.PumpMessages(); });
  if (streamed.status != StreamStatus::kComplete) {
    writer.reset();
    Fail(path, streamed);
    return false;
  }
  // No 0x00 at all: the header is empty and the entry is skipped.
  if (in_header || skip) return true;
  if (!write_failed && !writer->Finish(entry.dos_date)) {
    write_failed = true;
    reason = host_.LastErrorText();
  }
  writer.reset();
  if (write_failed) ReportWriteFailure(target, data_size, reason);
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
  if (first) WriteAgentCopy(part);
  return true;
}

PreviousExtractResult Extraction::Run() {
  const uint64_t started = host_.Milliseconds();
  bool go_on = true;
  std::string path = request_.part1_path;
  host_.ProgressReset(0);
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
        host_.WaitPumping(500);
      } while (go_on && !host_.FileExists(path));
    }
    host_.ProgressStep();
    if (!go_on) break;
  }
  if (!go_on) {
    result_.engine_command.clear();
    result_.cancelled = true;
  }
  host_.Trace(Concat({"UnCompressTime: ", std::to_string(host_.Milliseconds() - started), " MS"}));
  host_.Trace("");
  host_.WaitPumping(500);
  return result_;
}

}  // namespace

PreviousExtractResult PreviousExtractPackage(const ExtractRequest& request, ExtractionHost& host) {
  return Extraction(request, host).Run();
}

}  // namespace package
