// What the agent's end-to-end tests share: an installed application's folder
// (with blanks in its path, as under "Program Files") holding a real agent
// executable built with the builder from DunvexStub.exe, its ".original"
// file and the files the private nginx serves; a listener window of the test
// program that records the agent's notifications; and ways to reach the
// running agent: its window, its log, its settings commands.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agent/process_analyser.h"
#include "package/package_format.h"
#include "package_writer.h"
#include "programs.h"
#include "util/files.h"
#include "util/settings.h"
#include "web_fixture.h"
#include "web_setups.h"

namespace agent_test {

namespace fs = std::filesystem;
using fixture::Program;
using fixture::ReadAll;
using fixture::WaitFor;

inline constexpr char kAgentName[] = "AppAgent.exe";
inline constexpr char kAgentClass[] = ".AutoUpdate.X_AppAgent";
inline constexpr char kInfoName[] = "App.info";
inline constexpr char kToken[] = "product token of the example";
inline constexpr char kTestModeKey[] = "HKEY_CURRENT_USER\\Software\\Veldrana\\Dunvex\\AutoUpdate";

// A window of the test program that the agent posts its notifications to;
// its own thread runs its message loop.
class Listener {
 public:
  static constexpr UINT kMessage = WM_APP + 7;

  Listener() : thread_([this] { Run(); }) {
    WaitFor([this] { return window_.load() != nullptr; }, 10000);
  }
  ~Listener() {
    ::PostMessageA(window_.load(), WM_CLOSE, 0, 0);
    thread_.join();
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  HWND Window() const { return window_.load(); }
  std::vector<std::pair<WPARAM, LPARAM>> Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  bool Has(WPARAM code, LPARAM value) const {
    for (const auto& [w, l] : Received())
      if (w == code && l == value) return true;
    return false;
  }
  // "/WM_MSG=" for this listener.
  std::string Switch() const {
    return "/WM_MSG=" + std::to_string(reinterpret_cast<uintptr_t>(Window())) + ":" +
           std::to_string(kMessage);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Listener*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == kMessage && self) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->received_.emplace_back(wparam, lparam);
      return 0;
    }
    if (message == WM_CLOSE) {
      ::DestroyWindow(window);
      return 0;
    }
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcA(window, message, wparam, lparam);
  }
  void Run() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = ::GetModuleHandleA(nullptr);
    window_class.lpszClassName = "DunvexTestListener";
    ::RegisterClassA(&window_class);
    HWND window = ::CreateWindowExA(0, "DunvexTestListener", "listener", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, window_class.hInstance, nullptr);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
  }

  std::atomic<HWND> window_{nullptr};
  mutable std::mutex mutex_;
  std::vector<std::pair<WPARAM, LPARAM>> received_;
  std::thread thread_;
};

// One installation with its agent. The agent's web folder is a folder of the
// nginx document root named after the test.
class AgentInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::temp_directory_path() / ("dunvex-agent-" + name_);
    fs::remove_all(root_);
    app_ = root_ / "Program Files" / "Example App";
    fs::create_directories(app_);
    fs::create_directories(root_ / "files");
    served_ = web::DocumentRoot() / name_;
    fs::remove_all(served_);
    fs::create_directories(served_);
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_engine\\Engine.exe", root_ / "files" / "Engine.exe");
    project_.agent_mode = true;
    project_.flags = package::kAgentLog;
    project_.has_agent_list = true;
    project_.update_url = web::Url("/" + name_);
    project_.info_file_name = kInfoName;
    project_.agent_exe_name = kAgentName;
    project_.product_token = kToken;
    StopStrayCopies();
    ClearTestMode();
  }
  // A copy left running by a failing test, here or in an earlier program of
  // the suite, would answer for this test's agent: it is stopped first.
  static void StopStrayCopies() {
    for (int i = 0; i < 10; ++i) {
      const HWND window = AgentWindow();
      if (window == nullptr) return;
      DWORD process_id = 0;
      ::GetWindowThreadProcessId(window, &process_id);
      if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id)) {
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
      }
    }
  }
  void TearDown() override {
    StopStrayCopies();
    // So is a plain agent that waits to start a renewed copy.
    while (TerminateProcessByPath(Agent().string())) ::Sleep(100);
    ClearTestMode();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    fs::remove_all(served_, ignored);
  }

  // The agent executable, built from the stub with `project_`.
  fs::path InstallAgent() { return web::BuildSetup(project_, root_ / "files", Agent()); }
  fs::path Agent() const { return app_ / kAgentName; }
  fs::path XCopy() const { return app_ / (std::string("X_") + kAgentName); }
  fs::path Original() const { return app_ / "App.original"; }
  fs::path LocalInfo() const { return app_ / kInfoName; }
  fs::path Log() const { return app_ / "X_AppAgent.log"; }
  std::string LogText() const { return ReadAll(Log()); }

  // A key of the ".original" file.
  void SetOriginal(const std::string& section, const std::string& key, const std::string& value) const {
    WriteIniString(Original().string(), section, key, value);
  }
  std::string OriginalValue(const std::string& section, const std::string& key) const {
    return ReadIniString(Original().string(), section, key, "");
  }
  // The INFO file the server gives, as text.
  void ServeInfo(const std::string& text) const { web::WriteAll(served_ / kInfoName, text); }
  // Requests for the INFO file of any kind (the warm-up asks with HEAD).
  size_t InfoRequests() const {
    return web::LoggedRequests(web::AccessLog(), "/" + name_ + "/" + kInfoName).size();
  }

  static HWND AgentWindow() { return ::FindWindowA(kAgentClass, nullptr); }
  // A settings command through the agent's window, as the installed
  // application sends it.
  static LRESULT Command(int code, int argument = 0) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(AgentWindow(), 1125, static_cast<WPARAM>(code), static_cast<LPARAM>(argument),
                          SMTO_BLOCK, 20000, &result);
    return static_cast<LRESULT>(result);
  }
  // Starts the plain agent and waits for it (it ends once its copy runs).
  long StartPlainAgent(const std::string& arguments = "") const {
    Program program(Agent().string(), arguments);
    EXPECT_TRUE(program.Started());
    return program.Wait(30000);
  }
  bool WaitForAgentWindow(int milliseconds = 20000) const {
    return WaitFor([] { return AgentWindow() != nullptr; }, milliseconds);
  }
  // Waits until the agent's copy has ended and removed itself.
  bool WaitForAgentGone(int milliseconds = 30000) const {
    return WaitFor([this] { return AgentWindow() == nullptr && !fs::exists(XCopy()); }, milliseconds);
  }
  // Waits for a text to appear in the agent log `count` times.
  bool WaitForLog(const std::string& text, size_t count = 1, int milliseconds = 30000) const {
    return WaitFor([&] { return web::CountOf(LogText(), text) >= count; }, milliseconds);
  }

  static void SetTestMode(const std::string& mode, const std::string& date, const std::string& url) {
    HKEY key = nullptr;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Veldrana\\Dunvex\\AutoUpdate", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr);
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"TestMode", mode},
                                      {"TestModeDate", date},
                                      {"TestModeURL", url}})
      ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
  }
  static void ClearTestMode() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Veldrana\\Dunvex\\AutoUpdate");
  }

  std::string name_;
  fs::path root_, app_, served_;
  pack::Project project_;
};

}  // namespace agent_test
