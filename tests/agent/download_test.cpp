// What an update costs the network, end to end under Wine, with nginx's
// access log as the meter: an update crosses the network once (the INFO
// file and the update file, nothing more) on a server with ranges, one
// without, and one that refuses HEAD as well; a transfer cut at half is
// continued within the same check, costs at most 5 % more than the file and
// installs exactly the published setup; a file replaced on the server
// between the attempts starts over and installs the new file whole. The
// decisions of every case are the host tests' (download_flow_test).
#include <iostream>

#include "package/release_signature.h"
#include "release_crypto.h"
#include "update_fixture.h"

namespace {

using namespace agent_test;

class AgentDownload : public AgentUpdate {
 protected:
  // The update and its INFO file served under `base` (a path below the
  // document root, "/" + name_ or "/slow/" + name_ ...) of `server`, which
  // the INFO file names; `info` adds keys to NewSetup.
  void PublishAt(const char* server, const std::string& base, int stamp) {
    Publish("ShutDownMethod=Using WM_CLOSE\r\n", kToken, stamp);
    WriteIniString((served_ / kInfoName).string(), "NewSetup", "DownloadURL_UPDATE", web::Url(base, server));
    folder_ = web::DocumentRoot() / base.substr(1);
    if (folder_ != served_) {
      fs::create_directories(folder_);
      for (const char* name : {kUpdateName, kInfoName})
        fs::copy_file(served_ / name, folder_ / name, fs::copy_options::overwrite_existing);
    }
  }
  // The agent reads its INFO file from `base` of `server`.
  void InstallAgentFor(const char* server, const std::string& base) {
    project_.update_url = web::Url(base, server);
    InstallAgent();
  }
  void TearDown() override {
    if (!folder_.empty() && folder_ != served_) fs::remove_all(folder_);
    AgentUpdate::TearDown();
  }
  fs::path Setup() const { return folder_ / kUpdateName; }
  // The partial file a broken download left beside the update file.
  fs::path PartialFile() const {
    for (const auto& entry : fs::directory_iterator(app_)) {
      const std::string name = entry.path().filename().string();
      const std::string prefix = std::string(kUpdateName) + ".";
      if (name.starts_with(prefix) && name.size() > prefix.size() &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        return entry.path();
    }
    return {};
  }
  // The application the update installed is version 2, byte for byte.
  bool InstalledVersion2() const {
    return ReadAll(App()) == ReadAll(fixture::BuildDir() + "\\bin\\test_app_v2\\TestApp.exe");
  }
  // The figures, for the record of the run.
  static void Report(const char* what, uint64_t sent, uint64_t file, uint64_t info) {
    std::cout << what << ": " << sent << " bytes sent for an update file of " << file
              << " bytes and an INFO file of " << info << " bytes ("
              << static_cast<double>(sent) / static_cast<double>(file + info) << " x)\n";
  }

  fs::path folder_;
};

TEST_F(AgentDownload, AnUpdateCrossesTheNetworkOnce) {
  const struct {
    const char* name;
    const char* server;
    const char* prefix;
  } cases[] = {
      {"server with ranges", "main", ""},
      {"server without ranges", "noranges", ""},
      // The size query gets the file itself, once, and the download takes
      // it when the server confirms it unchanged.
      {"server without ranges, refusing HEAD", "noranges", "/nohead"},
  };
  int stamp = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_app\\TestApp.exe", App(),
                  fs::copy_options::overwrite_existing);
    const std::string base = std::string(c.prefix) + "/" + name_;
    InstallAgentFor(c.server, base);
    PublishAt(c.server, base, ++stamp);
    const size_t log_before = web::AccessLog(c.server).size();
    UpdateOnce();
    EXPECT_TRUE(Updated()) << LogText();
    EXPECT_TRUE(InstalledVersion2());
    const std::string log = web::AccessLog(c.server).substr(log_before);
    const uint64_t file = fs::file_size(Setup());
    const uint64_t info = fs::file_size(folder_ / kInfoName);
    const uint64_t sent = web::BytesSent(log, base + "/");
    EXPECT_EQ(sent, file + info) << log;
    Report(c.name, sent, file, info);
    EXPECT_TRUE(PartialFile().empty());
    EXPECT_FALSE(fs::exists(app_ / (std::string(kUpdateName) + ".resume")));
    while (TerminateProcessByPath(App().string())) ::Sleep(200);
    if (folder_ != served_) fs::remove_all(folder_);
    folder_.clear();
  }
}

// The slow server breaks off the transfer once at least half of the update
// file has arrived; the agent tries again two seconds later and asks for
// the rest, which completes the file, whose SHA-256 the INFO file names.
// Or the server has a new file by then: the request for the rest gets the
// whole new file, which is installed.
TEST_F(AgentDownload, ATransferCutAtHalfIsContinued) {
  int stamp = 2;
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "file replaced between the attempts" : "the same file");
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_app\\TestApp.exe", App(),
                  fs::copy_options::overwrite_existing);
    fs::remove(app_ / "edition.txt");
    web::WriteAll(root_ / "update-files" / "edition.txt", "first");
    const std::string base = "/slow/" + name_;
    PublishAt("main", base, ++stamp);
    const std::string published = ReadAll(Setup());
    if (!replaced)
      WriteIniString((served_ / kInfoName).string(), "NewSetup", "SHA256OfUpdateFile",
                     release::Hex(*pack::Sha256OfFile(Setup())));
    // The replacement: another build with another date.
    std::string replacement;
    if (replaced) {
      web::WriteAll(root_ / "update-files" / "edition.txt", "second, whole");
      BuildUpdate(root_ / "replacement.exe");
      replacement = ReadAll(root_ / "replacement.exe");
    }
    FILETIME modified = web::ModifiedTime(Setup());
    if (replaced) modified.dwHighDateTime -= 1;  // some minutes earlier: another version

    fs::remove(Log());
    const size_t log_before = web::AccessLog().size();
    EXPECT_EQ(StartPlainAgent("/TEST=1"), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
          const fs::path partial = PartialFile();
          std::error_code ignored;
          return !partial.empty() && fs::file_size(partial, ignored) >= published.size() / 2;
        },
        60000))
        << LogText();
    ASSERT_TRUE(web::CutTransfer(Setup(), "main", base + "/" + kUpdateName, published.size(),
                                 replaced ? replacement : published, modified));
    EXPECT_TRUE(WaitForLog("PerformAutoUpdate() - END", 1, 120000)) << LogText();
    EXPECT_TRUE(WaitForAgentGone(60000));

    EXPECT_TRUE(Updated()) << LogText();
    EXPECT_NE(LogText().find("Download attempt 2 of 4 in 2 s: Setup2.exe --- Error downloading file"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("Download RESUMED") != std::string::npos, !replaced) << LogText();
    EXPECT_TRUE(InstalledVersion2());
    EXPECT_EQ(ReadAll(app_ / "edition.txt"), replaced ? "second, whole" : "first");
    EXPECT_TRUE(PartialFile().empty());
    EXPECT_FALSE(fs::exists(app_ / kUpdateName));

    const std::string log = web::AccessLog().substr(log_before);
    const std::string path = base + "/" + kUpdateName;
    const auto requests = web::LoggedRequests(log, path);
    std::vector<int> statuses;
    for (const auto& request : requests)
      if (request.method == "GET") statuses.push_back(request.status);
    EXPECT_EQ(statuses, (std::vector<int>{200, replaced ? 200 : 206})) << log;
    const uint64_t sent = web::BytesSent(log, path);
    const uint64_t info = web::BytesSent(log, "/" + name_ + "/" + kInfoName);
    if (replaced) {
      // What was cut, and then the new file once.
      EXPECT_LT(sent, published.size() + replacement.size()) << log;
      EXPECT_GE(sent, replacement.size() + published.size() / 2) << log;
      Report("cut at half, file replaced", sent + info, replacement.size(), info);
    } else {
      EXPECT_LE(sent, published.size() * 105 / 100) << log;
      EXPECT_GE(sent, published.size()) << log;
      Report("cut at half, continued", sent + info, published.size(), info);
    }
    while (TerminateProcessByPath(App().string())) ::Sleep(200);
    fs::remove_all(folder_);
    folder_.clear();
  }
}

}  // namespace
