// The fixture of the agent's host tests: an agent with its own package and
// ".original" file in a recording host, and the server's INFO file and
// update file. Tests drive the steps and the cycle through it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent/agent_context.h"
#include "agent/perform_update.h"
#include "agent/update_check.h"
#include "agent_package_fixture.h"
#include "package/file_info.h"
#include "recording_agent_host.h"

namespace agent_flow {

inline constexpr char kAgentPath[] = "C:\\App\\X_AppAgent.exe";
inline constexpr char kOriginal[] = "C:\\App\\App.original";
inline constexpr char kInfo[] = "C:\\App\\App.info";
inline constexpr const char* kUpdateUrl = fixture::kFixtureUpdateUrl;
inline constexpr char kToken[] = "app-token";
inline constexpr char kProgram[] = "C:\\App\\App.exe";
inline constexpr char kUpdateFile[] = "C:\\App\\Setup2.exe";

using fixture::AgentPackage;
using fixture::InformFile;

class AgentFlow : public ::testing::Test {
 public:
  void SetUp() override { Reset(); }

  // A fresh agent, host and server; `options`: the agent package's options
  // list ("|Key=Value|...").
  void Reset(const std::string& options = "") {
    context_.reset();
    host_ = fixture::RecordingAgentHost();
    own_bytes_ = AgentPackage(kToken, options);
    MemoryByteSource source(
        std::span(reinterpret_cast<const uint8_t*>(own_bytes_.data()), own_bytes_.size()));
    own_ = TGFileInfo(source);
    host_.files[kOriginal] =
        "[OriginalSetup]\r\nVersionOriginal=1\r\nProbeSecondsInterval=-1\r\n"
        "[Directories]\r\nTargetDir=C:\\App\\\r\n"
        "[AutoUpdate]\r\ns11=Download PROG_NAME?\r\ns12=<P>It installs at once.\r\n"
        "s14=Install PROG_NAME?\r\ns15=Please close PROG_NAME.\r\ns16=PROG_NAME is up to date.\r\n"
        "s17=<P>Start it again?\r\ns20=PROG_NAME will be installed.\r\ns21=No update.\r\n"
        "s2=No connection.\r\n";
  }

  AgentContext& Context() {
    if (!context_) context_ = std::make_unique<AgentContext>(own_, kAgentPath, host_);
    return *context_;
  }
  // The INFO text that offers `setup` (keys added to NewSetup).
  static std::string InfoText(const std::string& setup, const std::string& keys, int stamp = 5) {
    return "[NewSetup]\r\nVersionNew=2\r\nStamp=" + std::to_string(stamp) +
           "\r\nDownloadURL_UPDATE=" + kUpdateUrl +
           "\r\nNameOfUpdateFile=Setup2.exe\r\nSizeOfUpdateFile=" + std::to_string(setup.size()) +
           "\r\nRunningProcess=<InstallDir>App.exe\r\nProgramName=Test App\r\n" + keys;
  }
  // The INFO file the server has, with the update file it names (of `token`).
  void Publish(const std::string& keys, const std::string& token = kToken, int stamp = 5) {
    const std::string setup = AgentPackage(token);
    host_.served[std::string(kUpdateUrl) + "/Setup2.exe"] = {setup};
    host_.served[std::string(kUpdateUrl) + "/App.info"] = {InfoText(setup, keys, stamp)};
  }
  // The INFO file as the check leaves it beside the agent.
  void FetchInfo() { JustDownloadInfoFile(Context(), host_); }
  ReleaseTry Update() {
    FetchInfo();
    return PerformAutoUpdate(Context(), host_);
  }
  int32_t VersionOriginal() { return Context().settings.VersionOriginal(); }

  std::string own_bytes_;
  TGFileInfo own_;
  fixture::RecordingAgentHost host_;
  std::unique_ptr<AgentContext> context_;
};

}  // namespace agent_flow
