// The agent's host on Windows: every call of AgentHost done with the real
// functions (the stub's message boxes and notice window, the main window's
// bars, WinINet, the files, the process analyser, the setup run), and the
// settings store through the INI functions.
#pragma once

#include "agent/agent_host.h"
#include "agent/agent_settings.h"
#include "env/system_values_win32.h"

// Only a reference to the run is kept, so the declaration is enough here.
struct RunContext;

// The settings store used in the program. It adds nothing between AgentSettings and the system's
// INI functions: no cache, and a failed write is not reported.
class IniSettingsStore final : public SettingsStore {
 public:
  std::string ReadIni(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& fallback) const override;
  void WriteIni(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value) const override;
};

// Each AgentHost call is passed to the matching Windows function. The calls that need the main
// window, the temporary folders or the agent's own package and path take them from the run.
class AgentWin32Host final : public AgentHost {
 public:
  // `run` carries the main window and the temporary folders of the update's
  // setup runs, and the agent's own package and path.
  explicit AgentWin32Host(RunContext& run) : run_(run) {}

  bool Box(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look) override;
  bool BoxWithLink(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look,
                   const BoxLink& link) override;
  void SetBoxFont(const BoxLook& look) override;
  bool ShowNotice(const NoticeRequest& notice, const BoxLook& look) override;
  void ShowWindow(bool shown) override;
  void SetProgressLabel(const std::string& text, const BoxLook& look) override;
  void ProgressReset(uint32_t steps) override;
  void ProgressStep() override;
  uintptr_t OwnWindow() override;
  void PostToWindow(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void EndAgentWindow() override;
  void EndMessageLoop() override;
  bool InternetConnectedQuiet() override;
  Outcome InternetConnected() override;
  Outcome Download(const std::string& url, const std::string& target, std::string& content,
                   bool show_progress, DownloadReport& report) override;
  void ClearDownloadAbort() override;
  bool DownloadAbortRequested() override;
  int64_t RemoteFileSize(const std::string& url, const std::string& keep_as) override;
  bool FileExists(const std::string& path) override;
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
  Outcome CheckPublisher(const std::string& fetched_file, const std::string& refusal_text) override;
  bool IsProcessRunning(const std::string& path) override;
  bool CloseProcessWindow(const std::string& path) override;
  bool QuitProcessWindow(const std::string& path) override;
  bool TerminateProcessByPath(const std::string& path) override;
  void WaitForProcessEnd(const std::string& path) override;
  void StartProgram(const std::string& path, const std::string& command_line, bool shown) override;
  bool RunUpdateSetup(const UpdateSetupRequest& request) override;
  // The returned reference lives as long as this host does.
  SystemValues& System() override { return system_; }
  TestModeValues ReadTestModeValues() override;
  bool DeveloperMode() override;
  void WaitPumping(uint32_t milliseconds) override;
  int64_t NowSeconds() override;
  std::string Today() override;
  uint32_t TickCount() override;
  int64_t UnixTime() override;
  uint32_t RandomNumber() override;
  void TraceStep(std::initializer_list<std::string_view> parts) override;
  void Trace(std::initializer_list<std::string_view> parts) override;
  void Log(std::initializer_list<std::string_view> parts) override;

 private:
  // Not owned: the RunContext must outlive the host, and every window, folder and package call
  // goes through it.
  RunContext& run_;
  // Owned by the host and handed out by System().
  SystemValuesWin32 system_;
};
