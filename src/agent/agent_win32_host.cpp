// The agent's host on Windows.
#include "agent/agent_win32_host.h"

#include <windows.h>

#include "agent/process_analyser.h"
#include "net/inet_http.h"
#include "package/file_info.h"
#include "package/publisher_check.h"
#include "package/release_crypto_win32.h"
#include "package/run_context.h"
#include "package/setup_run.h"
#include "package/temp_folder.h"
#include "ui/download_abort.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/notice_window.h"
#include "util/agent_log.h"
#include "util/files.h"
#include "util/message_pump.h"
#include "util/process_start.h"
#include "util/random_source.h"
#include "util/settings.h"
#include "util/system_info.h"
#include "util/system_text.h"
#include "util/text_format.h"
#include "util/trace.h"

namespace {

// Registry key under the current user that holds the test-mode values; ReadTestModeValues reads
// all three from it.
constexpr char kTestModeKey[] = "HKEY_CURRENT_USER\\Software\\Veldrana\\Dunvex\\AutoUpdate";

}  // namespace

// Each call reads the file again through the INI function, so a value changed on disk counts at
// the next read.
std::string IniSettingsStore::ReadIni(const std::string& file, const std::string& section,
                                      const std::string& key, const std::string& fallback) const {
  return ReadIniString(file, section, key, fallback);
}

void IniSettingsStore::WriteIni(const std::string& file, const std::string& section, const std::string& key,
                                const std::string& value) const {
  WriteIniString(file, section, key, value);
}

// A box without a link: the empty link is passed on to BoxWithLink.
bool AgentWin32Host::Box(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look) {
  return BoxWithLink(kind, mode, text, look, {});
}

// Only a confirm box returns the user's answer. Error and attention boxes return true once shown,
// and a kind outside the three gives false.
bool AgentWin32Host::BoxWithLink(BoxKind kind, uintptr_t mode, const std::string& text, const BoxLook& look,
                                 const BoxLink& link) {
  const MsgBoxLink button{link.caption, link.url};
  switch (kind) {
    case BoxKind::kError:
      MsgError(mode, text, look.error_title, look.captions, look.charset);
      return true;
    case BoxKind::kAttention:
      MsgAttention(mode, text, look.attention_title, look.captions, look.charset, button);
      return true;
    case BoxKind::kConfirm:
      return MsgConfirm(mode, text, look.confirm_title, look.captions, look.charset, button);
  }
  return false;
}

void AgentWin32Host::SetBoxFont(const BoxLook& look) {
  SetMsgBoxFont(look.font_name, look.font_size, look.charset);
}

bool AgentWin32Host::ShowNotice(const NoticeRequest& notice, const BoxLook& look) {
  // The notice is owned by the main window when the run has one, and otherwise has no owner
  // window.
  return ::ShowNotice(run_.window != nullptr ? run_.window->Handle() : nullptr, notice.caption, notice.button,
                      notice.body, notice.url, notice.width, notice.height, look.font_name, look.font_size,
                      look.charset);
}

void AgentWin32Host::ShowWindow(bool shown) {
  if (run_.window) run_.window->Show(shown);
}

void AgentWin32Host::SetProgressLabel(const std::string& text, const BoxLook& look) {
  if (run_.window) run_.window->SetProgressLabel(text, look.font_name, look.charset, look.font_size);
}

void AgentWin32Host::ProgressReset(uint32_t steps) {
  // Without a main window the progress calls do nothing, so the agent can run with no window.
  if (run_.window) run_.window->MainProgressCallback(0, static_cast<int>(steps), 0, 1);
}

void AgentWin32Host::ProgressStep() {
  if (run_.window) run_.window->MainProgressCallback(1, 0, 0, 0);
}

uintptr_t AgentWin32Host::OwnWindow() {
  // 0 stands for "no window" when the run has none.
  return run_.window != nullptr ? reinterpret_cast<uintptr_t>(run_.window->Handle()) : 0;
}

void AgentWin32Host::PostToWindow(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  ::PostMessageA(reinterpret_cast<HWND>(window), message, wparam, lparam);
}

void AgentWin32Host::EndAgentWindow() {
  // The window's end is posted rather than done here, so it runs after the current message handler
  // returns.
  if (run_.window) ::PostMessageA(run_.window->Handle(), WM_DESTROY, 0, 0);
}

// Posts WM_QUIT with exit code 0, which ends the message loop.
void AgentWin32Host::EndMessageLoop() { ::PostQuitMessage(0); }

bool AgentWin32Host::InternetConnectedQuiet() { return ::InternetConnectedQuiet(); }

Outcome AgentWin32Host::InternetConnected() { return ::InternetConnected(); }

Outcome AgentWin32Host::Download(const std::string& url, const std::string& target, std::string& content,
                                 bool show_progress, DownloadReport& report) {
  MainWindow* window = run_.window;
  // The download's owner window is set only when progress is to be shown. The progress bar itself
  // is handed over whenever a window exists.
  HWND owner = show_progress && window ? window->Handle() : nullptr;
  TProgBar* progress = window ? &window->Progress() : nullptr;
  return HTTP_DownloadFile_Incremental(owner, url, target, content, progress, &report);
}

void AgentWin32Host::ClearDownloadAbort() { SetDownloadAbort(false); }

bool AgentWin32Host::DownloadAbortRequested() { return ::DownloadAbortRequested(); }

int64_t AgentWin32Host::RemoteFileSize(const std::string& url, const std::string& keep_as) {
  return HTTP_GetFileSize(url, keep_as);
}

bool AgentWin32Host::FileExists(const std::string& path) { return ::FileExists(path); }

uint64_t AgentWin32Host::FileSize(const std::string& path) { return FileSizeByName(path); }

std::string AgentWin32Host::ReadFile(const std::string& path, uint64_t limit) {
  return ReadFileText(path, limit);
}

bool AgentWin32Host::WriteFile(const std::string& path, const std::string& data) {
  return WriteToFile(path, data);
}

Outcome AgentWin32Host::CopyFileOver(const std::string& from, const std::string& to) {
  // FALSE lets the copy overwrite an existing target file. LastErrorText is taken right after the
  // failed call, before another system call can change the error.
  if (::CopyFileA(from.c_str(), to.c_str(), FALSE)) return Outcome::Done();
  return Outcome::Failed(LastErrorText());
}

void AgentWin32Host::RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

std::unique_ptr<ByteSource> AgentWin32Host::OpenFile(const std::string& path) {
  return OpenFileForReading(path);
}

std::optional<release::Sha256Digest> AgentWin32Host::Sha256(std::string_view bytes) {
  // The view's characters are passed on as unsigned bytes.
  return release::SystemSha256({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

std::optional<release::Sha256Digest> AgentWin32Host::Sha256OfFile(const std::string& path) {
  return release::SystemSha256OfFile(path);
}

bool AgentWin32Host::VerifySignature(const release::RawKey& key, std::string_view message,
                                     const release::Signature& signature) {
  // The signature covers the message's SHA-256. A hash that fails gives false without verifying.
  const std::optional<release::Sha256Digest> digest = Sha256(message);
  return digest && release::SystemVerify(key, *digest, signature);
}

Outcome AgentWin32Host::CheckPublisher(const std::string& fetched_file, const std::string& refusal_text) {
  // The fetched file is checked against the publisher of the running agent's own file.
  return ::CheckPublisher(run_.own_path, fetched_file, refusal_text);
}

bool AgentWin32Host::IsProcessRunning(const std::string& path) { return ::IsProcessRunning(path); }

bool AgentWin32Host::CloseProcessWindow(const std::string& path) { return ::CloseProcessWindow(path); }

bool AgentWin32Host::QuitProcessWindow(const std::string& path) { return ::QuitProcessWindow(path); }

bool AgentWin32Host::TerminateProcessByPath(const std::string& path) {
  return ::TerminateProcessByPath(path);
}

void AgentWin32Host::WaitForProcessEnd(const std::string& path) {
  ::WaitForProcessEnd(path, 0, setup::Paced(run_.own.RunPacing(), kCloseGraceMs));
}

void AgentWin32Host::StartProgram(const std::string& path, const std::string& command_line, bool shown) {
  ::StartProgram(path, command_line, shown ? SW_SHOW : SW_HIDE);
}

bool AgentWin32Host::RunUpdateSetup(const UpdateSetupRequest& request) {
  // The temporary folder is deleted after the setup whether or not it completed.
  const bool completed = RunSetup(run_, run_.folders.TempFolder(), request.update_file,
                                  request.agent_copy_name, request.extra_arguments, request.foreground);
  run_.folders.DeleteTempFolder();
  return completed;
}

TestModeValues AgentWin32Host::ReadTestModeValues() {
  TestModeValues values;
  // Missing values read as "0" and empty, so test mode stays off unless the registry sets it. The
  // reads use the 64-bit registry view.
  values.mode = ReadRegString(kTestModeKey, "TestMode", "0", kUse64BitRegistryView);
  values.date = ReadRegString(kTestModeKey, "TestModeDate", "", kUse64BitRegistryView);
  values.url = ReadRegString(kTestModeKey, "TestModeURL", "", kUse64BitRegistryView);
  return values;
}

bool AgentWin32Host::DeveloperMode() { return ::DeveloperMode(); }

void AgentWin32Host::WaitPumping(uint32_t milliseconds) { ::WaitPumping(0, milliseconds); }

int64_t AgentWin32Host::NowSeconds() { return ::NowSeconds(); }

std::string AgentWin32Host::Today() { return DateText(NowDateTimeParts()); }

uint32_t AgentWin32Host::TickCount() { return ::GetTickCount(); }

uint32_t AgentWin32Host::RandomNumber() {
  // The process's sequence, mixed with what differs between two agents
  // started in the same second.
  return static_cast<uint32_t>(NextRandom() ^ (uint64_t{::GetCurrentProcessId()} << 16) ^ ::GetTickCount());
}

int64_t AgentWin32Host::UnixTime() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // 100-nanosecond steps since 1601.
  constexpr int64_t kStepsPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  // The two 32-bit halves of the file time form one 64-bit count of 100-nanosecond steps.
  const int64_t steps = static_cast<int64_t>(uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
  // Integer division drops the part of a second. A count of 116,444,736,000,000,000 steps gives
  // 11,644,473,600 seconds, which is 0 after the subtraction.
  return steps / kStepsPerSecond - kSecondsFrom1601To1970;
}

void AgentWin32Host::TraceStep(std::initializer_list<std::string_view> parts) { ::TraceStep(parts); }

void AgentWin32Host::Trace(std::initializer_list<std::string_view> parts) { ::Trace(parts); }

void AgentWin32Host::Log(std::initializer_list<std::string_view> parts) { WriteAgentLog(parts); }
