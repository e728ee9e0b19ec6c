// In-memory extraction host.
#include "memory_extraction_host.h"

#include <algorithm>

#include "util/string_ops.h"

namespace fixture {
namespace {

// Keeps no state but its path; bytes, the byte budget and the log live in the host, so every
// writer draws on one shared disk limit.
class MemoryWriter : public package::EntryWriter {
 public:
  MemoryWriter(MemoryExtractionHost& host, std::string path) : host_(host), path_(std::move(path)) {}
  bool Append(const uint8_t* data, size_t size) override {
    if (host_.fail_writes) return false;
    // A full disk takes what fits, then nothing.
    const size_t taken = std::min(size, host_.max_file_bytes - host_.written_bytes);
    host_.file_log.push_back("write " + path_ + " " + std::to_string(taken));
    host_.written_bytes += taken;
    host_.files[path_].append(reinterpret_cast<const char*>(data), taken);
    return taken == size;
  }
  bool Finish(uint32_t dos_date) override {
    host_.file_log.push_back("finish " + path_);
    // A date of 0 leaves any date recorded earlier for the path.
    if (dos_date != 0) host_.dates[path_] = dos_date;
    return !host_.fail_writes;
  }

 private:
  MemoryExtractionHost& host_;
  std::string path_;
};

// Holds its own copy of the part's bytes, so later changes to the host's parts map do not reach an
// open source. bytes_ is declared before source_, so the copy exists before source_ is built over
// it.
class OwnedMemorySource : public ByteSource {
 public:
  explicit OwnedMemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes), source_(bytes_) {}
  uint64_t Size() const override { return source_.Size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return source_.ReadAt(offset, buffer, count);
  }

 private:
  std::vector<uint8_t> bytes_;
  MemoryByteSource source_;
};

}  // namespace

int MemoryExtractionHost::Count(const std::string& prefix) const {
  int n = 0;
  // rfind at position 0 is a starts-with test.
  for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
  return n;
}

std::unique_ptr<ByteSource> MemoryExtractionHost::OpenPart(const std::string& path) {
  auto it = parts.find(path);
  if (it == parts.end()) return nullptr;
  return std::make_unique<OwnedMemorySource>(it->second);
}

std::unique_ptr<package::WriteRunner> MemoryExtractionHost::StartWriter(package::WriteQueue& queue,
                                                                        package::StepPlayer& player) {
  return std::make_unique<package::InlineRunner>(queue, player, writer);
}

bool MemoryExtractionHost::FileExists(const std::string& path) {
  return parts.count(path) > 0 || files.count(path) > 0;
}

std::unique_ptr<package::EntryWriter> MemoryExtractionHost::CreateEntryFile(const std::string& folder,
                                                                            const std::string& name,
                                                                            uint16_t code_page) {
  // Refusals return before anything is logged. `unwritable` is matched against the bare name,
  // whatever the folder.
  if (fail_writes || unwritable.contains(name)) return nullptr;
  const std::string path = folder + "\\" + name;
  file_log.push_back("create " + path);
  // Re-creating a path empties its content but does not give back written_bytes.
  files[path].clear();
  code_pages[path] = code_page;
  return std::make_unique<MemoryWriter>(*this, path);
}

std::unique_ptr<package::EntryWriter> MemoryExtractionHost::AppendToEntryFile(const std::string& folder,
                                                                              const std::string& name,
                                                                              uint16_t) {
  // Names compare as Windows compares them (ASCII case ignored here).
  const std::string wanted = UpperCaseAscii(folder + "\\" + name);
  // The first stored path matching without ASCII case wins, and the writer uses that stored
  // spelling. A write to "C:\\T\\A.TXT" therefore extends "c:\\t\\a.txt". The code page is
  // ignored.
  const auto it = std::find_if(files.begin(), files.end(),
                               [&](const auto& file) { return UpperCaseAscii(file.first) == wanted; });
  if (fail_writes || it == files.end()) return nullptr;
  file_log.push_back("append " + it->first);
  return std::make_unique<MemoryWriter>(*this, it->first);
}

uint64_t MemoryExtractionHost::FileSize(const std::string& path) {
  auto it = files.find(path);
  return it == files.end() ? 0 : it->second.size();
}

// The prompt is recorded before `on_prompt` runs, so the hook can add the part it asks for. The
// answers are then taken front first; once they run out, the answer is false.
bool MemoryExtractionHost::ConfirmDisk(const std::string& text) {
  events.push_back("prompt: " + text);
  if (on_prompt) on_prompt(*this);
  if (prompt_answers.empty()) return false;
  const bool answer = prompt_answers.front();
  prompt_answers.erase(prompt_answers.begin());
  return answer;
}

}  // namespace fixture
