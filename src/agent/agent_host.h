// Everything the agent's steps do to the system, behind one narrow
// interface: message boxes and the notice window, the main window as a
// progress window, downloads, files, the programs it stops and starts, the
// setup run, waits and the clock. The Win32 layer implements it with the real
// functions; host tests replace it with a recording host that answers from a
// script, so the update, inform and check flows run in milliseconds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/download_attempts.h"
#include "package/byte_source.h"
#include "package/release_signature.h"
#include "util/outcome.h"

class SystemValues;

// The look of the agent's boxes and windows (the ".original" file's MsgBox
// section).
struct BoxLook {
  std::string captions;
  std::string error_title;
  std::string attention_title;
  std::string confirm_title;
  std::string font_name;
  int32_t font_size = 8;
  int32_t charset = 0;
};

enum class BoxKind { kError, kAttention, kConfirm };

// A button of a box that opens a page (the release's full notes) and leaves
// the box open; none without an address.
struct BoxLink {
  std::string caption;
  std::string url;
};

// What the notice window of inform mode shows.
struct NoticeRequest {
  std::string caption;
  std::string button;
  std::string body;  // rich text
  std::string url;   // opened by the button
  int32_t width = 0;
  int32_t height = 0;
};

// One run of a new setup: the update file is extracted into the run's
// temporary folder, which the host removes afterwards.
struct UpdateSetupRequest {
  std::string update_file;
  std::string agent_copy_name;
  std::string extra_arguments;
  bool foreground = true;
};

// The raw test-mode values of the registry, as text.
struct TestModeValues {
  std::string mode;
  std::string date;
  std::string url;
};

class AgentHost {
 public:
  virtual ~AgentHost() = default;

  // Boxes: the answer Yes (kConfirm) or true; `mode` is one of MsgBoxModes.
  virtual bool Box(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look) = 0;
  // The same with a button that opens `link`'s address.
  virtual bool BoxWithLink(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look,
                           const BoxLink& link) = 0;
  virtual void SetBoxFont(const BoxLook& look) = 0;
  // True when the notice was shown or its address opened.
  virtual bool ShowNotice(const NoticeRequest& notice, const BoxLook& look) = 0;

  // The main window as the progress window.
  virtual void ShowWindow(bool shown) = 0;
  virtual void SetProgressLabel(const std::string& text, const BoxLook& look) = 0;
  virtual void ProgressReset(uint32_t steps) = 0;
  virtual void ProgressStep() = 0;
  // The handle of the agent's main window as a number (0: none).
  virtual uintptr_t OwnWindow() = 0;
  // Posts a message to another program's window (a listener).
  virtual void PostToWindow(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
  // Ends the agent: its window is destroyed, so its message loop ends.
  virtual void EndAgentWindow() = 0;
  // The message loop ends after the current message.
  virtual void EndMessageLoop() = 0;

  // The network.
  virtual bool InternetConnectedQuiet() = 0;
  virtual Outcome InternetConnected() = 0;
  // One attempt to fetch `url` into `target` (replaced only when complete)
  // or, for an empty target, into `content`; `show_progress` lets the
  // transfer show its window and bars. What an earlier attempt at the same
  // target kept is continued; `report` tells whether this one broke off on
  // the way and what it took over. A user's abort is declined.
  virtual Outcome Download(const std::string& url, const std::string& target, std::string& content,
                           bool show_progress, DownloadReport& report) = 0;
  virtual void ClearDownloadAbort() = 0;
  virtual bool DownloadAbortRequested() = 0;
  // The size the server has for `url`, learnt without the file where the
  // server allows; a server that sends the size only with the file leaves
  // it as `keep_as`'s kept download, which the next download there takes.
  // -1 when it cannot be had.
  virtual int64_t RemoteFileSize(const std::string& url, const std::string& keep_as) = 0;

  // Files.
  virtual bool FileExists(const std::string& path) = 0;
  virtual uint64_t FileSize(const std::string& path) = 0;
  // At most `limit` bytes from the start; empty when the file cannot be read.
  virtual std::string ReadFile(const std::string& path, uint64_t limit) = 0;
  virtual bool WriteFile(const std::string& path, const std::string& data) = 0;
  // Copies a file, replacing the target; failed with the reason.
  virtual Outcome CopyFileOver(const std::string& from, const std::string& to) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  // nullptr when the file cannot be opened.
  virtual std::unique_ptr<ByteSource> OpenFile(const std::string& path) = 0;
  // SHA-256 and ECDSA P-256 (over SHA-256 of `message`) through the
  // system's provider; nullopt (false) when it cannot be had.
  virtual std::optional<release::Sha256Digest> Sha256(std::string_view bytes) = 0;
  virtual std::optional<release::Sha256Digest> Sha256OfFile(const std::string& path) = 0;
  virtual bool VerifySignature(const release::RawKey& key, std::string_view message,
                               const release::Signature& signature) = 0;

  // Done when the fetched file may run as far as Authenticode goes: an
  // unsigned agent runs anything, a signed one only its publisher's files.
  virtual Outcome CheckPublisher(const std::string& fetched_file, const std::string& refusal_text) = 0;

  // Programs.
  virtual bool IsProcessRunning(const std::string& path) = 0;
  virtual bool CloseProcessWindow(const std::string& path) = 0;
  virtual bool QuitProcessWindow(const std::string& path) = 0;
  virtual bool TerminateProcessByPath(const std::string& path) = 0;
  // Waits, pumping messages, until no program of that path runs.
  virtual void WaitForProcessEnd(const std::string& path) = 0;
  virtual void StartProgram(const std::string& path, const std::string& command_line, bool shown) = 0;
  // True when the setup reported completion.
  virtual bool RunUpdateSetup(const UpdateSetupRequest& request) = 0;

  // The system's folders and names, for the placeholders of RunningProcess.
  virtual SystemValues& System() = 0;
  virtual TestModeValues ReadTestModeValues() = 0;
  virtual bool DeveloperMode() = 0;

  // Waits and the clock.
  virtual void WaitPumping(uint32_t milliseconds) = 0;
  virtual int64_t NowSeconds() = 0;  // local time, seconds since 30 December 1899
  virtual std::string Today() = 0;   // the date as DateText writes it
  virtual uint32_t TickCount() = 0;  // milliseconds since the system started
  virtual int64_t UnixTime() = 0;    // seconds since 1970, UTC
  // A number for the installation's place in rollouts: any 32-bit value
  // alike likely, not a secret.
  virtual uint32_t RandomNumber() = 0;

  // The trace stream (lines of steps begin with the process id) and the
  // agent log; a line is given as its parts.
  virtual void TraceStep(std::initializer_list<std::string_view> parts) = 0;
  virtual void Trace(std::initializer_list<std::string_view> parts) = 0;
  virtual void Log(std::initializer_list<std::string_view> parts) = 0;
};
