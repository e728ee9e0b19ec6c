// The recording agent host.
#include "recording_agent_host.h"

#include <algorithm>
#include <optional>

#include "ini_text.h"
#include "net/download_rules.h"
#include "package/byte_source.h"
#include "release_crypto.h"
#include "util/narrow.h"
#include "util/string_ops.h"

namespace fixture {
namespace {

// Concatenates the parts in order with no separator, so an empty list gives an empty string; the
// trace and log records are built from it.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (std::string_view part : parts) line += part;
  return line;
}

// The word that starts a box's event line; the empty string after the switch covers a value
// outside the three kinds.
const char* KindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::kError:
      return "error";
    case BoxKind::kAttention:
      return "attention";
    case BoxKind::kConfirm:
      return "confirm";
  }
  return "";
}

// A byte source that owns its bytes.
class OwnedSource : public ByteSource {
 public:
  // Takes the bytes by value, so OpenFile hands it a copy and later writes to `files` do not
  // change what an open source reads.
  explicit OwnedSource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  // Reads are clamped to the end: with 10 bytes, offset 8 and count 5 give n = 2, and an offset at
  // or past the end reads 0 bytes.
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= bytes_.size()) return 0;
    const size_t n = std::min<size_t>(count, bytes_.size() - Narrow<size_t>(offset));
    bytes_.copy(static_cast<char*>(buffer), n, Narrow<size_t>(offset));
    return n;
  }

 private:
  std::string bytes_;
};

// The section header line's name, or none.
std::optional<std::string_view> SectionOf(std::string_view line) {
  // The trimmed line must start with '[' and contain ']'; the name is the trimmed text up to the
  // first ']', and anything after it is ignored, so "[ Main ] x" gives "Main".
  line = TrimView(line);
  if (line.size() < 2 || line.front() != '[' || line.find(']') == std::string_view::npos) return std::nullopt;
  return TrimView(line.substr(1, line.find(']') - 1));
}

// Writes a key as the system's INI writer does: the first such key of the
// first such section gets the value; a missing key goes to the end of its
// section, a missing section to the end of the file.
std::string WithKey(const std::string& text, const std::string& section, const std::string& key,
                    const std::string& value) {
  // Splits at '\n' and drops one trailing '\r' per line; a final newline adds no empty line and
  // empty text gives no lines.
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // The key is written as key=value with no spaces, whatever spacing the line it replaces had.
  const std::string written = key + "=" + value;
  int in_section = -1;  // index of the section's header
  // Stays at the end of the file when the wanted section is the last one.
  size_t insert_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionOf(lines[i])) {
      // The first header after the wanted section ends it; the search stops there, so a later
      // section of the same name is never looked at.
      if (in_section >= 0) {
        insert_at = i;
        break;
      }
      if (SameTextNoCase(*name, section)) in_section = static_cast<int>(i);
      continue;
    }
    // A line counts only inside the section and only with an '='; its key is the trimmed text
    // before the first '=', compared without case, and the whole line is replaced.
    const size_t equals = lines[i].find('=');
    if (in_section >= 0 && equals != std::string::npos &&
        SameTextNoCase(TrimView(std::string_view(lines[i]).substr(0, equals)), key)) {
      lines[i] = written;
      // SIZE_MAX marks that an existing key was replaced, so nothing is inserted below.
      insert_at = SIZE_MAX;
      break;
    }
  }
  if (insert_at != SIZE_MAX) {
    // Section not found: its header and the key are appended at the end of the file.
    if (in_section < 0) {
      lines.push_back("[" + section + "]");
      lines.push_back(written);
    } else {
      // Blank lines at the section's end stay after the new key.
      while (insert_at > static_cast<size_t>(in_section) + 1 && TrimView(lines[insert_at - 1]).empty())
        --insert_at;
      // Example: header at 0, a key at 1, a blank at 2, the next header at 3; insert_at goes from
      // 3 back to 2, so the blank stays between the new key and the next header.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), written);
    }
  }
  std::string out;
  // Every line, the last one included, ends in CRLF.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace

// Keeps the recorded order; Count is the size of this list.
std::vector<std::string> RecordingAgentHost::EventsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& event : events)
    if (event.starts_with(prefix)) found.push_back(event);
  return found;
}

// Only an exact match of a whole log line counts.
bool RecordingAgentHost::Logged(const std::string& line) const {
  for (const std::string& entry : log)
    if (entry == line) return true;
  return false;
}

// A file that was never written gives the fallback without being parsed.
std::string RecordingAgentHost::ReadIni(const std::string& file, const std::string& section,
                                        const std::string& key, const std::string& fallback) const {
  const auto found = files.find(file);
  if (found == files.end()) return fallback;
  return pack::IniText(found->second).Read(section, key, fallback);
}

void RecordingAgentHost::WriteIni(const std::string& file, const std::string& section, const std::string& key,
                                  const std::string& value) const {
  // operator[] makes an empty entry for a missing file, so WithKey then appends the section and
  // key.
  files[file] = WithKey(files[file], section, key, value);
}

// Recorded before on_box runs, so the callback already sees its own box in `events`.
bool RecordingAgentHost::Box(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook&) {
  events.push_back(Concat({KindName(kind), " ", std::to_string(mode), ": ", text}));
  if (on_box) on_box(kind, text);
  // Only confirmations take from `answers`; error and attention boxes always return true.
  if (kind != BoxKind::kConfirm) return true;
  if (answers.empty()) return default_answer;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

bool RecordingAgentHost::BoxWithLink(BoxKind kind, uintptr_t mode, const std::string& text,
                                     const BoxLook& look, const BoxLink& link) {
  // Without an address the box is recorded exactly as a plain Box, with no suffix.
  if (link.url.empty()) return Box(kind, mode, text, look);
  return Box(kind, mode, Concat({text, " [", link.caption, ": ", link.url, "]"}), look);
}

uint32_t RecordingAgentHost::RandomNumber() {
  constexpr uint32_t kWhenNoneIsLeft = 7;
  // An empty queue gives 7 and records no event; only numbers taken from the queue appear in
  // `events`.
  if (random_numbers.empty()) return kWhenNoneIsLeft;
  const uint32_t number = random_numbers.front();
  random_numbers.pop_front();
  events.push_back(Concat({"random ", std::to_string(number)}));
  return number;
}

bool RecordingAgentHost::ShowNotice(const NoticeRequest& notice, const BoxLook&) {
  events.push_back(Concat({"notice: ", notice.body, " url ", notice.url}));
  // The notice is recorded whatever `notice_shown` says.
  return notice_shown;
}

void RecordingAgentHost::PostToWindow(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  events.push_back(Concat({"post ", std::to_string(window), " ", std::to_string(message), " ",
                           std::to_string(wparam), " ", std::to_string(lparam)}));
}

Outcome RecordingAgentHost::InternetConnected() {
  return connected ? Outcome::Done() : Outcome::Failed("no network");
}

// The request is recorded first, even for an address that is not served; then an unknown address
// fails as a 404, an aborted file declines, and a set failure text fails with it.
Outcome RecordingAgentHost::Download(const std::string& url, const std::string& target, std::string& content,
                                     bool, DownloadReport& report) {
  events.push_back(Concat({"download ", url}));
  content.clear();
  report = {};
  const auto found = served.find(url);
  if (found == served.end()) return Outcome::Failed(Concat({"404 File Not Found: ", url}));
  ServedFile& file = found->second;
  if (file.aborted) return Outcome::Declined();
  if (!file.failure.empty()) return Outcome::Failed(file.failure);
  // Each break uses up one of `breaks`, so a file with breaks = 2 fails two attempts and the third
  // gets through.
  const auto broken = [&](size_t received) {
    --file.breaks;
    report.broken = true;
    return Outcome::Failed(
        ReadErrorText(DisplayName(url), Concat({"the connection closed after ", std::to_string(received),
                                                " of ", std::to_string(file.content.size()), " bytes"})));
  };
  // With no target the body goes into `content`; bytes of a broken body still count in `sent`: 100
  // bytes breaking after 30, then a whole attempt, leave sent = 130.
  if (target.empty()) {
    // A body in memory is not kept: a broken one is lost.
    const size_t arrived =
        file.breaks > 0 ? std::min(file.break_after, file.content.size()) : file.content.size();
    sent[url] += arrived;
    if (file.breaks > 0) return broken(arrived);
    content = file.content;
    return Outcome::Done();
  }
  // What an earlier attempt kept is continued when the server sends the
  // rest of the same version; otherwise the whole file starts over.
  KeptPart part;
  // An earlier part is continued only when the server has ranges, the address matches and the
  // content is unchanged; the entry is erased in any case, so a part that does not qualify is
  // dropped and the download starts at 0.
  if (const auto earlier = kept.find(target); earlier != kept.end() && file.ranges &&
                                              earlier->second.url == url &&
                                              earlier->second.version == file.content)
    part = earlier->second;
  kept.erase(target);
  const size_t offset = part.bytes.size();
  if (offset > 0) events.push_back(Concat({"resume ", url, " at ", std::to_string(offset)}));
  const std::string rest = file.content.substr(offset);
  // Example: 100 bytes breaking once after 30; the first attempt keeps 30 and reports 30 of 100;
  // the next resumes at 30, sends 70, writes 100 bytes to the target and sets resumed_from = 30.
  if (file.breaks > 0) {
    const size_t arrived = std::min(file.break_after, rest.size());
    kept[target] = {url, file.content, part.bytes + rest.substr(0, arrived)};
    sent[url] += arrived;
    return broken(offset + arrived);
  }
  // The kept bytes as they are on disk, and the rest.
  files[target] = part.bytes + rest;
  sent[url] += rest.size();
  report.resumed_from = offset;
  return Outcome::Done();
}

int64_t RecordingAgentHost::RemoteFileSize(const std::string& url, const std::string& keep_as) {
  events.push_back(Concat({"size ", url, " kept as ", keep_as}));
  // A transfer that breaks still has its size; a failure without content
  // (a 404) has none.
  const auto found = served.find(url);
  // An address served with empty content gives -1 just as an unknown one does.
  if (found == served.end() || found->second.content.empty()) return -1;
  return static_cast<int64_t>(found->second.content.size());
}

void RecordingAgentHost::WaitPumping(uint32_t milliseconds) {
  // The clock moves before on_wait runs, so TickCount inside the callback already shows the new
  // time.
  clock_ms += milliseconds;
  if (on_wait) on_wait(milliseconds);
}

uint64_t RecordingAgentHost::FileSize(const std::string& path) {
  const auto found = files.find(path);
  // A missing file reports size 0, the same as an empty one.
  return found == files.end() ? 0 : found->second.size();
}

std::string RecordingAgentHost::ReadFile(const std::string& path, uint64_t limit) {
  const auto found = files.find(path);
  if (found == files.end()) return {};
  // A limit of 0 means the whole file; a limit past the end also gives the whole file, since
  // substr clamps.
  return limit == 0 ? found->second : found->second.substr(0, Narrow<size_t>(limit));
}

// Always succeeds and replaces any earlier content.
bool RecordingAgentHost::WriteFile(const std::string& path, const std::string& data) {
  files[path] = data;
  return true;
}

Outcome RecordingAgentHost::CopyFileOver(const std::string& from, const std::string& to) {
  const auto found = files.find(from);
  // A missing source fails without recording a copy event; an existing target is overwritten.
  if (found == files.end()) return Outcome::Failed("The system cannot find the file specified.");
  events.push_back(Concat({"copy ", from, " to ", to}));
  files[to] = found->second;
  return Outcome::Done();
}

void RecordingAgentHost::RemoveFile(const std::string& path) {
  // Only a removal that found the file is recorded.
  if (files.erase(path) > 0) events.push_back(Concat({"delete ", path}));
}

std::unique_ptr<ByteSource> RecordingAgentHost::OpenFile(const std::string& path) {
  const auto found = files.find(path);
  if (found == files.end()) return nullptr;
  // Missing files give nullptr; the source reads a copy of the content.
  return std::make_unique<OwnedSource>(found->second);
}

std::optional<release::Sha256Digest> RecordingAgentHost::Sha256(std::string_view bytes) {
  // Hashing and signature checks are the real ones over the in-memory bytes.
  return pack::Sha256Of(bytes);
}

std::optional<release::Sha256Digest> RecordingAgentHost::Sha256OfFile(const std::string& path) {
  const auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return pack::Sha256Of(found->second);
}

bool RecordingAgentHost::VerifySignature(const release::RawKey& key, std::string_view message,
                                         const release::Signature& signature) {
  return pack::VerifyMessage(key, {reinterpret_cast<const uint8_t*>(message.data()), message.size()},
                             signature);
}

// The attempt is recorded even for a program that is not running; the member pointer picks which
// flag decides whether it ends, and true means only that it was running, not that it stopped.
bool RecordingAgentHost::Stop(const std::string& path, const char* how, bool RunningProgram::*ends) {
  events.push_back(Concat({how, " ", path}));
  const auto found = running.find(path);
  if (found == running.end()) return false;
  if (found->second.*ends) running.erase(found);
  return true;
}

bool RecordingAgentHost::CloseProcessWindow(const std::string& path) {
  return Stop(path, "close", &RunningProgram::ends_on_close);
}

bool RecordingAgentHost::QuitProcessWindow(const std::string& path) {
  return Stop(path, "quit", &RunningProgram::ends_on_quit);
}

bool RecordingAgentHost::TerminateProcessByPath(const std::string& path) {
  return Stop(path, "terminate", &RunningProgram::ends_on_terminate);
}

void RecordingAgentHost::WaitForProcessEnd(const std::string& path) {
  // The real wait lasts until the program ends; here the program is taken to
  // end by itself (the user closed it) and the wait is recorded.
  events.push_back(Concat({"wait for ", path, running.contains(path) ? " (it ends by itself)" : ""}));
  // The program is taken to have ended whether or not it was running.
  running.erase(path);
}

void RecordingAgentHost::StartProgram(const std::string& path, const std::string& command_line, bool shown) {
  events.push_back(Concat({"start ", command_line, shown ? " shown" : " hidden"}));
  // A program with no path is recorded but not tracked; starting a path again resets its stop
  // flags to the defaults.
  if (!path.empty()) running[path] = RunningProgram{};
}

bool RecordingAgentHost::RunUpdateSetup(const UpdateSetupRequest& request) {
  events.push_back(Concat({"setup ", request.update_file, " ", request.extra_arguments,
                           request.foreground ? " foreground" : " background"}));
  // Called after the event is recorded, so file changes it makes come after the "setup" line.
  if (on_setup) on_setup(request);
  return setup_completes;
}

// TraceStep and Trace append to `trace` in the same way, so the record does not tell them apart.
void RecordingAgentHost::TraceStep(std::initializer_list<std::string_view> parts) {
  trace.push_back(Joined(parts));
}

void RecordingAgentHost::Trace(std::initializer_list<std::string_view> parts) {
  trace.push_back(Joined(parts));
}

void RecordingAgentHost::Log(std::initializer_list<std::string_view> parts) { log.push_back(Joined(parts)); }

}  // namespace fixture
