// Describing a setup file with the same reader the stub uses.
#include "package_info.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "byte_view.h"
#include "dos_date.h"
#include "file_io.h"
#include "language_check.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/checksum.h"
#include "package/file_info.h"
#include "package/lzma_stream.h"
#include "package/release_signature.h"
#include "package_writer.h"
#include "release_crypto.h"
#include "release_options.h"
#include "signature_info.h"
#include "util/delimited_list.h"
#include "util/scrambled.h"
#include "util/string_ops.h"

namespace pack {
namespace {

// The entry's header text (at most 4096 characters kept), the count of bytes after the first zero
// byte, and whether the entry is damaged.
struct EntrySummary {
  std::string header;
  uint64_t content_size = 0;
  bool damaged = false;
};

// Streams an entry through a fixed buffer: the header up to the first 0x00
// and the number of bytes after it.
EntrySummary SummarizeEntry(ByteSource& part, const package::Block& block) {
  EntrySummary summary;
  bool in_header = true;
  // Each chunk is scanned byte by byte only while still in the header; once past the first zero,
  // the rest of the chunk is counted in one step. Example: a 10-byte chunk "ab", 0x00 and 7 more
  // bytes makes header "ab" and, at i = 3, adds 10 - 3 = 7, so the zero byte itself is never
  // counted.
  const auto take = [&](const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (!in_header) {
        summary.content_size += n - i;
        return true;
      }
      // Header bytes past 4096 are still scanned for the zero byte but dropped, so a long header
      // cannot grow the string without bound.
      if (data[i] == 0)
        in_header = false;
      else if (summary.header.size() < 4096)
        summary.header += static_cast<char>(data[i]);
    }
    return true;
  };
  package::BlockStreamer streamer(package::BlockStreamer::kInputChunk);
  // An entry is damaged when streaming stops before completion, or when no zero byte ended the
  // header.
  summary.damaged =
      streamer.Stream(part, block, take).status != package::StreamStatus::kComplete || in_header;
  return summary;
}

// The records of an LZMA package's streams, one line each as they end.
class RecordLister : public package::RecordHandler {
 public:
  // One lister serves the whole package, because an LZMA stream may continue from one part into
  // the next.
  explicit RecordLister(std::ostream& out) : out_(out) {}
  // The parsed header is kept until EndRecord prints it, and the byte count restarts for each
  // record.
  void BeginRecord(std::string_view header) override {
    header_ = package::ParseEntryHeader(header);
    size_ = 0;
  }
  void RecordData(const uint8_t*, size_t size) override { size_ += size; }
  // Counts records within the current stream only; the count restarts at 0 when the next stream
  // begins.
  void EndRecord() override {
    ++records_;
    out_ << "  entry " << header_.name_item << "  " << size_ << " bytes, lzma stream " << stream_ << ", date "
         << FormatDosDate(header_.dos_date) << "\n";
  }
  // Reads one block of the streams; false when it is damaged.
  bool Read(ByteSource& part, const package::Block& block) {
    // When the reader is between streams, this block opens a new one: the stream number rises and
    // the per-stream counters restart.
    if (!reader_.InStream()) {
      ++stream_;
      records_ = 0;
      compressed_ = 0;
    }
    // Adds block lengths across every block of the stream, including blocks in later parts.
    compressed_ += block.length;
    // Feeds the block through input_ into reader_, which calls BeginRecord, RecordData and
    // EndRecord on this lister.
    const package::StreamResult result = package::ReadLzmaBlock(reader_, input_, part, block, *this);
    if (result.status != package::StreamStatus::kComplete) {
      out_ << "  lzma stream " << stream_
           << " DAMAGED: " << (result.message.empty() ? "it is cut short" : result.message) << "\n";
      return false;
    }
    // The stream summary is printed only when the stream ended within this block; otherwise it
    // continues in the next block.
    if (!reader_.InStream())
      out_ << "  lzma stream " << stream_ << ": " << records_ << (records_ == 1 ? " entry, " : " entries, ")
           << compressed_ << " bytes, dictionary " << reader_.DictionarySize() << " bytes\n";
    return true;
  }
  bool InStream() const { return reader_.InStream(); }

 private:
  std::ostream& out_;
  package::LzmaStreamReader reader_;
  package::BlockStreamer input_{package::BlockStreamer::kInputChunk};
  package::EntryHeader header_;
  uint64_t size_ = 0;
  uint64_t records_ = 0;
  uint64_t compressed_ = 0;
  // Stream numbers start at 1, because the counter is raised before its first use.
  int stream_ = 0;
};

// The stored token is never printed; only whether it decodes is shown, and an empty field shows
// "(none)".
std::string Masked(const std::string& stored) {
  if (stored.empty()) return "(none)";
  return DecodeHeaderFieldChecked(stored) ? "******** (valid)" : "******** (does not decode)";
}

void PrintLists(const TGFileInfo& info, std::ostream& out) {
  const std::string& block = info.LanguageBlock();
  // A count of zero skips the listing; the loop below assumes the block has sections.
  const int sections = SUB::Count(block);
  out << "languages: " << sections << "\n";
  // One pass over the block and each section: a block not closed by its
  // separator has no sections to list.
  if (sections > 0) {
    for (const std::string_view section : SUB::Items(block)) {
      int texts = 0;
      std::string settings;
      // The first item of each section is its name; std::exchange returns true once, so only that
      // item is skipped.
      bool name = true;
      for (const std::string_view entry : SUB::Items(section)) {
        if (std::exchange(name, false)) continue;
        // The key is the trimmed text before the first '='; an entry without '=' keeps its whole
        // text, because find returns npos and substr(0, npos) takes everything.
        const std::string key = Trim(entry.substr(0, entry.find('=')));
        // Settings are shown verbatim after a semicolon, and every other entry is only counted.
        // Example: a section with two non-setting entries prints "  name: 2 texts".
        if (IsLanguageSetting(key))
          settings += " " + std::string(entry);
        else
          ++texts;
      }
      out << "  " << SUB::Item(section, 0) << ": " << texts << (texts == 1 ? " text" : " texts")
          << (settings.empty() ? std::string() : ";" + settings) << "\n";
    }
  }
  if (!info.AgentList().empty()) {
    const std::string& list = info.AgentList();
    // The agent list is read by position: items 0 to 4, with the token at position 3 masked.
    out << "agent list:\n  UpdateURL=" << SUB::Item(list, 0) << "\n  InfoFileName=" << SUB::Item(list, 1)
        << "\n  AgentExeName=" << SUB::Item(list, 2) << "\n  ProductToken=" << Masked(SUB::Item(list, 3))
        << "\n  HiddenSetup=" << SUB::Item(list, 4) << "\n";
  }
  if (!info.WebList().empty()) {
    const std::string& list = info.WebList();
    // The web list has the same five-position layout, with its token at position 3 masked.
    out << "web list:\n  WebURL=" << SUB::Item(list, 0) << "\n  WebSetupFileName=" << SUB::Item(list, 1)
        << "\n  AlwaysDownload=" << SUB::Item(list, 2) << "\n  WebToken=" << Masked(SUB::Item(list, 3))
        << "\n  WebSetupSize=" << SUB::Item(list, 4) << "\n";
  }
  if (!info.OptionsList().empty()) {
    out << "options:\n";
    // Options are printed unmasked, one per line, in their stored order.
    for (std::string_view item : SUB::Items(info.OptionsList())) out << "  " << item << "\n";
  }
  const std::string release_keys = info.Option(release::kReleaseKeysOption);
  if (!release_keys.empty()) {
    const auto keys = release::ParseReleaseKeys(release_keys);
    // When the keys do not parse, the header line says so and the loop below runs over an empty
    // vector, so no fingerprints are printed.
    out << "release keys:" << (keys ? "" : " DAMAGED (the agent refuses every release)") << "\n";
    for (const release::RawKey& key : keys ? *keys : std::vector<release::RawKey>())
      out << "  " << release::Fingerprint(key, Sha256) << "\n";
  }
}

// Formats as "0x" and eight uppercase hex digits. Example: 255 gives "0x000000FF"; the 16-byte
// buffer holds those 10 characters and the terminator.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Only bits 0 to 4 have names; higher bits are ignored. Example: 0x05 sets bits 0 and 2, giving
// "AlwaysConfirmTemp DiskSpanRelaunch", and 0 gives "(none)".
std::string FlagNames(uint8_t flags) {
  static const char* kNames[] = {"AlwaysConfirmTemp", "Spanned", "DiskSpanRelaunch", "ShowBusyBar",
                                 "AgentLog"};
  std::string names;
  for (int bit = 0; bit < 5; ++bit)
    if (flags & (1 << bit)) names += std::string(names.empty() ? "" : " ") + kNames[bit];
  return names.empty() ? "(none)" : names;
}

// The checksum line of a part; `checked` tells whether the sum protects it.
std::string ChecksumText(const package::Trailer& trailer, uint64_t file_size, uint32_t computed,
                         bool& verdict, bool& checked) {
  // The verdict is computed even when the sum is not used; the caller folds it into the package
  // verdict either way.
  verdict = package::ChecksumVerdict(computed, trailer.checksum);
  checked = false;
  // The size limit is tested first, so a part above the limit reports "not used" whatever value is
  // stored.
  if (file_size > package::kChecksumSizeLimit) return "checksum not used (package above 50 MB)";
  if (trailer.checksum == package::kChecksumOff) return "checksum off (stored 1234)";
  checked = true;
  return "checksum stored " + Hex(trailer.checksum) + " computed " + Hex(computed) +
         (verdict ? " OK" : " BAD");
}

// A code page of 0 means none was given.
std::string CodePageText(uint16_t code_page) {
  return code_page == 0 ? "not told (names in the system's code page)" : std::to_string(code_page);
}

}  // namespace

ExitCode PrintPackageInfo(const std::string& path, std::ostream& out) {
  // The first part stays open for the trailer reads and is later moved into the part loop instead
  // of being opened again.
  auto first = OpenFileForReading(path);
  if (!first) {
    out << path << ": cannot open: " << LastErrorReason() << "\n";
    return ExitCode::kInput;
  }
  TGFileInfo info(*first);
  const package::Trailer& t = info.Record();
  const uint64_t file_size = first->Size();
  out << "file: " << path << " (" << file_size << " bytes)\n";
  // The package end comes from the stub; 0 means the stub records none.
  const uint64_t end_offset = package::PackageEndOffset(*first);
  out << "stub image: " << (package::IsStubImage(*first) ? "yes" : "no") << ", package end: " << end_offset;
  // Bytes past the package end are reported only when an end is recorded and lies inside the file.
  if (end_offset > 0 && end_offset < file_size) out << " (" << file_size - end_offset << " bytes after it)";
  out << "\n";
  out << "signature: " << SignatureSummary(*first) << "\n";
  // An end past the file size means the file is cut short; nothing further can be read reliably.
  if (end_offset > file_size) {
    out << "DAMAGED: the file is cut short: the package ends at " << end_offset << " bytes, the file has "
        << file_size << " (" << end_offset - file_size << " missing)\n";
    return ExitCode::kDamaged;
  }
  // Without a trailer, a recorded end offset means damage, while no recorded end means the file is
  // simply not a package.
  if (!info.HasPackage()) {
    if (end_offset > 0) {
      out << "DAMAGED: the stub says the package ends at " << end_offset << ", but no trailer is there\n";
      return ExitCode::kDamaged;
    }
    out << "no package: the trailer has no magic value\n";
    return ExitCode::kInput;
  }
  // int{} widens the one-byte fields so they print as numbers, not characters.
  out << "trailer: size " << t.trailer_size << ", version " << int{t.version} << ", header offset "
      << t.header_offset << ", files " << t.files_count << ", code page " << CodePageText(t.code_page)
      << "\n";
  out << "flags: " << FlagNames(t.flags) << "; web setup " << int{t.web_setup} << ", confirm download "
      << int{t.confirm_download} << ", create agent " << int{t.create_agent} << ", agent mode "
      << int{t.agent_mode} << "\n";
  const std::string release_version = info.Option(kReleaseVersionOption);
  out << "release version: "
      << (release_version.empty() ? "not given (built without [publish] version)" : release_version) << "\n";
  out << "pauses: "
      << (info.RunPacing() == setup::Pacing::kNone ? "none (the setup starts at once and skips the pauses "
                                                     "that wait for nothing; so does its agent)"
                                                   : "specified (the setup's usual pauses)")
      << "\n";
  out << "space table:";
  for (uint32_t v : t.space_table) out << " " << v;
  out << "\n";
  PrintLists(info, out);

  // The compression is named in the options list; an unknown name stops the listing before any
  // entry is read.
  const package::EntryCompression compression = package::CompressionOf(info.OptionsList());
  if (compression == package::EntryCompression::kUnknown) {
    out << "entries: packed as " << info.Option(package::kCompressionOption)
        << ", which this dunvex-pack cannot read\n";
    return ExitCode::kDamaged;
  }
  RecordLister lzma(out);
  bool lzma_marked = false;
  // Once a stream is damaged, the walk stops and later parts are not opened.
  bool lzma_broken = false;  // a stream is damaged: the rest cannot be read
  bool sound = true;
  std::string unchecked;  // why a part's checksum does not protect it
  // Counts blocks across all parts, so the first header_blocks blocks, which hold the header
  // lists, are skipped wherever they fall.
  int block_counter = 0;
  const int header_blocks = package::HeaderListCount(t);
  std::string part_path = path;
  // Parts are numbered from 1; part 1 is the given path, and later parts come from PartPath.
  for (int number = 1;; ++number) {
    auto part = number == 1 ? std::move(first) : OpenFileForReading(part_path);
    if (!part) {
      out << "part " << number << ": " << part_path << " missing\n";
      return ExitCode::kDamaged;
    }
    const package::Trailer pt = package::ReadTrailer(*part);
    if (!pt.HasMagic()) {
      out << "part " << number << ": " << part_path << ", " << part->Size()
          << " bytes: no trailer at its end: the part is cut short or damaged\n";
      return ExitCode::kDamaged;
    }
    const uint32_t computed = package::PackageChecksum(*part, pt.trailer_size);
    bool verdict = false;
    bool checked = false;
    const std::string checksum = ChecksumText(pt, part->Size(), computed, verdict, checked);
    // Only the first unprotected part's reason is kept. Both unchecked texts contain "(", so
    // substr starts at it, e.g. "(package above 50 MB)".
    if (!checked && unchecked.empty()) unchecked = checksum.substr(checksum.find('('));
    sound = sound && verdict;
    out << "part " << number << ": " << part_path << ", " << part->Size() << " bytes, " << checksum << "\n";
    package::BlockWalker walker(*part, pt);
    package::Block block;
    package::WalkStep step;
    while ((step = walker.Next(block)) == package::WalkStep::kBlock) {
      // Header-list blocks carry no entries and are skipped.
      if (++block_counter <= header_blocks) continue;
      // The first entry block of an LZMA package must be the mark: marked compressed, exactly the
      // mark's length, and equal to the mark's bytes.
      if (compression == package::EntryCompression::kLzma && !lzma_marked) {
        std::string mark(package::kLzmaMark.size(), '\0');
        lzma_marked = block.compressed && block.length == mark.size() &&
                      part->ReadExactly(block.data_offset, mark.data(), mark.size()) &&
                      mark == package::kLzmaMark;
        out << "  "
            << (lzma_marked ? "LZMA mark (older stubs stop here)" : "the LZMA mark is missing: DAMAGED")
            << "\n";
        lzma_broken = !lzma_marked;
        sound = sound && lzma_marked;
        if (lzma_broken) break;
        continue;
      }
      // Compressed blocks, and any block while a stream is open, belong to the LZMA reader; a
      // stored block inside an open stream is damage.
      if (compression == package::EntryCompression::kLzma && (block.compressed || lzma.InStream())) {
        if (!block.compressed || !lzma.Read(*part, block)) {
          if (!block.compressed) out << "  a stored entry inside an lzma stream: DAMAGED\n";
          lzma_broken = true;
          sound = false;
          break;
        }
        continue;
      }
      // Stored blocks outside a stream, and every block of a zlib package, are summarized as
      // single entries.
      const EntrySummary entry = SummarizeEntry(*part, block);
      const package::EntryHeader header = package::ParseEntryHeader(entry.header);
      out << "  entry " << header.name_item << "  " << entry.content_size << " bytes, "
          << (block.compressed ? "zlib " : "stored ") << block.length << ", date "
          << FormatDosDate(header.dos_date) << (entry.damaged ? "  DAMAGED" : "") << "\n";
      sound = sound && !entry.damaged;
    }
    // A truncated walk marks the package damaged, but the spanned flag is still honored below.
    if (step == package::WalkStep::kTruncated) {
      out << "  part is cut short at offset " << walker.Position() << "\n";
      sound = false;
    }
    // A part without the spanned flag is the last one; LZMA damage also ends the walk.
    if (!pt.HasFlag(package::kSpanned) || lzma_broken) break;
    part_path = PartPath(path, number + 1);
  }
  // A stream still open after the last part lost its end.
  if (!lzma_broken && lzma.InStream()) {
    out << "  the last part ends inside an lzma stream: DAMAGED\n";
    sound = false;
  }
  // Damage outranks everything; otherwise the verdict warns when some part had no checksum
  // protection.
  if (!sound)
    out << "package is DAMAGED\n";
  else if (!unchecked.empty())
    out << "no damage found in the entries; no checksum protects the rest " << unchecked << "\n";
  else
    out << "package is sound\n";
  return sound ? ExitCode::kDone : ExitCode::kDamaged;
}

}  // namespace pack
