// An agent host that keeps files in memory and answers from a script, for
// host tests of the agent's steps and cycle: the update, inform and check
// flows run through it in milliseconds. Files are texts by path (the
// settings store reads and writes INI keys in them as the system's INI
// functions would); boxes are answered in order; downloads are served from a
// table of addresses, which can break off and be continued as a server with
// ranges continues them; programs run until the way the update stops them
// reaches them. Every call that shows or changes something is recorded in
// `events`, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent/agent_host.h"
#include "agent/agent_settings.h"
#include "fixed_system.h"

namespace fixture {

// What a server has at an address.
struct ServedFile {
  ServedFile() = default;
  ServedFile(std::string served) : content(std::move(served)) {}  // NOLINT: a file is its content
  static ServedFile Failing(std::string text, std::string content = {}) {
    ServedFile file(std::move(content));
    file.failure = std::move(text);
    return file;
  }
  static ServedFile Aborted() {
    ServedFile file;
    file.aborted = true;
    return file;
  }

  // Its size is that of the content (a size query gets it) even when the
  // transfer fails.
  std::string content;
  // Failed with this text instead of the content (a 404, a refused
  // certificate: nothing another attempt would change), or declined when
  // `aborted` (the user closed the window).
  std::string failure;
  bool aborted = false;
  // A transfer that breaks off: each of the next `breaks` attempts sends at
  // most `break_after` bytes of what it asks for, then fails as a broken
  // connection.
  int breaks = 0;
  size_t break_after = 0;
  // The server sends the rest of a file it still has unchanged; without
  // ranges every attempt gets the whole file.
  bool ranges = true;
};

// What a broken transfer into a target kept: its address, the server's
// version of the file then, and the bytes that arrived.
struct KeptPart {
  std::string url;
  std::string version;
  std::string bytes;
};

// How a running program reacts to the ways of stopping it.
struct RunningProgram {
  bool ends_on_close = true;
  bool ends_on_quit = true;
  bool ends_on_terminate = true;
};

class RecordingAgentHost : public AgentHost, public SettingsStore {
 public:
  // Files by full path (the settings store writes them through its const
  // interface).
  mutable std::map<std::string, std::string> files;
  // Addresses ("http://..." without a trailing slash) and what they serve.
  std::map<std::string, ServedFile> served;
  // Bytes each address sent, over all attempts.
  std::map<std::string, size_t> sent;
  // What broken transfers kept, by target (beside it, never run).
  std::map<std::string, KeptPart> kept;
  // Set while a download waits: the user closed its window.
  bool abort_requested = false;
  // Called by every wait after the clock moved (a test changes the server
  // between two attempts).
  std::function<void(uint32_t milliseconds)> on_wait;
  bool connected = true;
  // Programs that run, by path.
  std::map<std::string, RunningProgram> running;
  // Answers to confirmations, in order; when they run out, `default_answer`.
  std::deque<bool> answers;
  bool default_answer = true;
  // Called for every box after it is recorded (a test closes a program
  // while the close request shows, say).
  std::function<void(BoxKind, const std::string& text)> on_box;
  // The setup run: completes or not; `on_setup` may change files (a new
  // setup rewrites the settings beside the program).
  bool setup_completes = true;
  std::function<void(const UpdateSetupRequest&)> on_setup;
  bool notice_shown = true;
  TestModeValues test_mode_values;
  bool developer_mode = false;
  uint64_t clock_ms = 0;
  int64_t now_seconds = 3'900'000'000;  // some day in 2023, in the agent's clock
  std::string today = "05-MAR-2024";
  int64_t unix_time = 1'709'647'629;  // 5 March 2024
  // The numbers RandomNumber hands out, in order; when they run out, 7.
  std::deque<uint32_t> random_numbers;
  FixedSystem system;

  std::vector<std::string> events;
  std::vector<std::string> log;
  std::vector<std::string> trace;

  // Events that begin with `prefix`, and how many there are.
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const;
  int Count(const std::string& prefix) const { return static_cast<int>(EventsStartingWith(prefix).size()); }
  bool Logged(const std::string& line) const;

  // SettingsStore over `files`.
  std::string ReadIni(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& fallback) const override;
  void WriteIni(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value) const override;

  bool Box(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look) override;
  // Recorded like a box, with " [caption: url]" after the text when there
  // is an address.
  bool BoxWithLink(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look,
                   const BoxLink& link) override;
  void SetBoxFont(const BoxLook&) override {}
  bool ShowNotice(const NoticeRequest& notice, const BoxLook& look) override;
  void ShowWindow(bool shown) override { events.push_back(shown ? "window shown" : "window hidden"); }
  void SetProgressLabel(const std::string& text, const BoxLook&) override {
    events.push_back("label: " + text);
  }
  void ProgressReset(uint32_t) override {}
  void ProgressStep() override {}
  uintptr_t OwnWindow() override { return 0x1234; }
  void PostToWindow(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void EndAgentWindow() override { events.push_back("end agent window"); }
  void EndMessageLoop() override { events.push_back("end message loop"); }
  bool InternetConnectedQuiet() override { return connected; }
  Outcome InternetConnected() override;
  Outcome Download(const std::string& url, const std::string& target, std::string& content,
                   bool show_progress, DownloadReport& report) override;
  void ClearDownloadAbort() override { abort_requested = false; }
  bool DownloadAbortRequested() override { return abort_requested; }
  int64_t RemoteFileSize(const std::string& url, const std::string& keep_as) override;
  bool FileExists(const std::string& path) override { return files.contains(path); }
  uint64_t FileSize(const std::string& path) override;
  std::string ReadFile(const std::string& path, uint64_t limit) override;
  bool WriteFile(const std::string& path, const std::string& data) override;
  Outcome CopyFileOver(const std::string& from, const std::string& to) override;
  void RemoveFile(const std::string& path) override;
  std::unique_ptr<ByteSource> OpenFile(const std::string& path) override;
  std::optional<release::Sha256Digest> Sha256(std::string_view bytes) override;
  std::optional<release::Sha256Digest> Sha256OfFile(const std::string& path) override;
  bool VerifySignature(const release::RawKey& key, std::string_view message,
                       const release::Signature& signature) override;
  Outcome CheckPublisher(const std::string&, const std::string&) override { return Outcome::Done(); }
  bool IsProcessRunning(const std::string& path) override { return running.contains(path); }
  bool CloseProcessWindow(const std::string& path) override;
  bool QuitProcessWindow(const std::string& path) override;
  bool TerminateProcessByPath(const std::string& path) override;
  void WaitForProcessEnd(const std::string& path) override;
  void StartProgram(const std::string& path, const std::string& command_line, bool shown) override;
  bool RunUpdateSetup(const UpdateSetupRequest& request) override;
  SystemValues& System() override { return system; }
  TestModeValues ReadTestModeValues() override { return test_mode_values; }
  bool DeveloperMode() override { return developer_mode; }
  void WaitPumping(uint32_t milliseconds) override;
  int64_t NowSeconds() override { return now_seconds; }
  std::string Today() override { return today; }
  uint32_t TickCount() override { return static_cast<uint32_t>(clock_ms); }
  int64_t UnixTime() override { return unix_time; }
  uint32_t RandomNumber() override;
  void TraceStep(std::initializer_list<std::string_view> parts) override;
  void Trace(std::initializer_list<std::string_view> parts) override;
  void Log(std::initializer_list<std::string_view> parts) override;

 private:
  bool Stop(const std::string& path, const char* how, bool RunningProgram::*ends);
};

}  // namespace fixture
