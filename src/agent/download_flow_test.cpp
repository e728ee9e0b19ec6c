// The agent's downloads when transfers break off, through a recording host
// that plays a server cutting its transfers and continuing them: the update
// file is tried again within one check with growing pauses, each attempt
// continues what arrived, a server without ranges or with a new file starts
// over, a file put together with the wrong SHA-256 is fetched whole, and
// what the last attempt kept waits for the next check. Nothing kept is ever
// run, and every byte crosses the network once where the server allows it.
#include <gtest/gtest.h>

#include "agent/agent_download.h"
#include "agent/agent_flow_fixture.h"
#include "agent/release_rules.h"
#include "agent/update_check.h"
#include "release_crypto.h"

namespace {

using namespace agent_flow;

class DownloadFlow : public AgentFlow {
 public:
  static std::string SetupUrl() { return std::string(kUpdateUrl) + "/Setup2.exe"; }
  fixture::ServedFile& Served() { return host_.served[SetupUrl()]; }
  // What the setup run found as the update file.
  std::string Run() const { return ran_; }
  void WatchSetup() {
    host_.on_setup = [this](const UpdateSetupRequest& request) { ran_ = host_.files[request.update_file]; };
  }
  std::vector<std::string> AttemptLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : host_.log)
      if (line.starts_with("Download attempt ")) lines.push_back(line);
    return lines;
  }

  std::string ran_;
};

TEST_F(DownloadFlow, BrokenTransfersAreContinuedWithinOneCheck) {
  struct Case {
    const char* name;
    int breaks;
    bool ranges;
    bool replaced;  // the server has another file from the second attempt on
    bool updated;
    int attempts;
    size_t sent_beyond_the_file;  // bytes sent twice
  };
  const std::string setup = AgentPackage(kToken);
  const size_t half = setup.size() / 2;
  const Case cases[] = {
      {"whole at once", 0, true, false, true, 1, 0},
      {"cut once at half", 1, true, false, true, 2, 0},
      {"cut three times", 3, true, false, true, 4, 0},
      // Nothing is continued: the second attempt fetches the whole file.
      {"server without ranges", 1, false, false, true, 2, half},
      {"file replaced between the attempts", 1, true, true, true, 2, half},
      {"cut at every attempt", kDownloadAttempts, true, false, false, kDownloadAttempts, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WatchSetup();
    Publish("ShutDownMethod=Using WM_CLOSE\r\n");
    host_.running[kProgram] = {};
    Served().breaks = c.breaks;
    Served().break_after = half;
    Served().ranges = c.ranges;
    const std::string replacement = AgentPackage(kToken, "|Replaced=1|");
    if (c.replaced)
      host_.on_wait = [&](uint32_t) {
        if (host_.kept.contains(kUpdateFile)) Served().content = replacement;
      };
    const Outcome result = Update().outcome;
    EXPECT_EQ(result.done(), c.updated) << result.text();
    EXPECT_EQ(host_.Count("download " + SetupUrl()), c.attempts);
    const std::string& expected = c.replaced ? replacement : setup;
    EXPECT_EQ(host_.sent[SetupUrl()], expected.size() + c.sent_beyond_the_file);
    // Two seconds before the second attempt, doubling; the first names
    // where the transfer broke off.
    const std::vector<std::string> lines = AttemptLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.attempts - 1));
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string pause = "Download attempt " + std::to_string(i + 2) + " of 4 in " +
                                std::to_string(2u << i) + " s: Setup2.exe --- Error downloading file";
      EXPECT_TRUE(lines[i].starts_with(pause)) << lines[i];
    }
    if (!lines.empty()) {
      EXPECT_TRUE(lines[0].ends_with("(the connection closed after " + std::to_string(half) + " of " +
                                     std::to_string(setup.size()) + " bytes)"))
          << lines[0];
    }
    if (c.updated) {
      EXPECT_EQ(Run(), expected) << "the setup that ran is the server's file, whole";
      EXPECT_FALSE(host_.kept.contains(kUpdateFile)) << "nothing kept after a complete download";
      EXPECT_EQ(VersionOriginal(), 2);
      continue;
    }
    // Given up for this check: nothing stopped or run, the kept part waits.
    EXPECT_EQ(host_.Count("setup "), 0);
    EXPECT_EQ(host_.Count("close "), 0);
    EXPECT_FALSE(host_.files.contains(kUpdateFile));
    ASSERT_TRUE(host_.kept.contains(kUpdateFile));
    EXPECT_EQ(host_.kept[kUpdateFile].bytes, setup.substr(0, host_.kept[kUpdateFile].bytes.size()));
    EXPECT_EQ(VersionOriginal(), 1);
  }
}

// What the last attempt of a check kept is continued by the next check, and
// the update then runs whole; the bytes crossed the network once.
TEST_F(DownloadFlow, TheNextCheckContinuesWhatTheLastOneKept) {
  const std::string setup = AgentPackage(kToken);
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n");
  WatchSetup();
  host_.running[kProgram] = {};
  Served().breaks = kDownloadAttempts;
  Served().break_after = setup.size() / 10;
  const Outcome first = Update().outcome;
  EXPECT_TRUE(first.failed());
  EXPECT_TRUE(host_.Logged("ATTENTION: " + SetupUrl() + "<P><P>Unable to Download File!"))
      << "a confirmed download that gave up is told once";
  EXPECT_EQ(host_.Count("attention "), 1);
  ASSERT_EQ(host_.kept[kUpdateFile].bytes.size(), kDownloadAttempts * (setup.size() / 10));

  host_.events.clear();
  EXPECT_TRUE(Update().outcome.done());
  EXPECT_EQ(host_.EventsStartingWith("resume "),
            (std::vector<std::string>{"resume " + SetupUrl() + " at " +
                                      std::to_string(kDownloadAttempts * (setup.size() / 10))}));
  EXPECT_EQ(Run(), setup);
  EXPECT_EQ(host_.sent[SetupUrl()], setup.size());
  EXPECT_TRUE(host_.kept.empty());
  EXPECT_TRUE(host_.Logged("Download RESUMED: " + SetupUrl()));
}

// A file put together from kept and new bytes is taken only with the
// SHA-256 the INFO file names: a wrong one is deleted and fetched whole, so
// the setup that runs is the published one.
TEST_F(DownloadFlow, AFilePutTogetherWithTheWrongHashIsFetchedWhole) {
  const std::string setup = AgentPackage(kToken);
  const std::string hash = release::Hex(pack::Sha256Of(setup));
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "kept bytes damaged on disk" : "kept bytes sound");
    Reset();
    WatchSetup();
    Publish("ShutDownMethod=Using WM_CLOSE\r\nSHA256OfUpdateFile=" + hash + "\r\n");
    host_.running[kProgram] = {};
    Served().breaks = 1;
    Served().break_after = setup.size() / 2;
    host_.on_wait = [&](uint32_t) {
      if (damaged && host_.kept.contains(kUpdateFile)) host_.kept[kUpdateFile].bytes[10] ^= 0x55;
    };
    EXPECT_TRUE(Update().outcome.done());
    EXPECT_EQ(Run(), setup);
    EXPECT_EQ(host_.Count("download " + SetupUrl()), damaged ? 3 : 2);
    EXPECT_EQ(host_.Count("delete " + std::string(kUpdateFile)), damaged ? 2 : 1)
        << "the wrong file, and the update file after its run";
    EXPECT_EQ(host_.sent[SetupUrl()], damaged ? 2 * setup.size() : setup.size());
  }
}

TEST_F(DownloadFlow, AnAbortWhileWaitingEndsTheDownload) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\nRequestConfirmationBeforeDownload=1\r\n");
  host_.running[kProgram] = {};
  Served().breaks = 1;
  Served().break_after = 100;
  host_.on_wait = [&](uint32_t milliseconds) {
    if (milliseconds == PauseBeforeAttempt(2)) host_.abort_requested = true;
  };
  const Outcome result = Update().outcome;
  EXPECT_TRUE(result.declined());
  EXPECT_EQ(host_.Count("download " + SetupUrl()), 1) << "no attempt after the abort";
  EXPECT_EQ(host_.Count("attention 0: File Download Aborted!"), 1);
  EXPECT_EQ(host_.Count("setup "), 0);
  EXPECT_TRUE(host_.kept.contains(kUpdateFile)) << "what arrived waits for the next check";
}

// A failure no attempt would change is not tried again; the INFO file is
// read once per check whatever happens.
TEST_F(DownloadFlow, FinalFailuresAndTheInfoFileAreNotRetried) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  Served() = fixture::ServedFile::Failing("<B>HTTP 500 Internal Server Error</B>");
  EXPECT_TRUE(Update().outcome.failed());
  EXPECT_EQ(host_.Count("download " + SetupUrl()), 1);
  EXPECT_TRUE(AttemptLines().empty());

  Reset();
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  host_.served[std::string(kUpdateUrl) + "/App.info"].breaks = 2;
  host_.served[std::string(kUpdateUrl) + "/App.info"].break_after = 10;
  const AgentDownload info = DownloadFileAU(Context(), host_, Context().own.UpdateURL(),
                                            Context().own.InfoFileName(), DownloadKind::kInfo);
  EXPECT_TRUE(info.outcome.failed());
  EXPECT_EQ(host_.Count(std::string("download ") + kUpdateUrl + "/App.info"), 1);
}

// The size check asks the server for the size of the file the download
// then fetches, naming where a server that sends the size only with the
// file leaves it.
TEST_F(DownloadFlow, TheSizeCheckNamesTheDownloadsTarget) {
  Publish("ShutDownMethod=Using WM_CLOSE\r\n");
  FetchInfo();
  EXPECT_TRUE(GetOkToPerformAU(Context(), host_, true).done());
  EXPECT_EQ(host_.EventsStartingWith("size "),
            (std::vector<std::string>{"size " + SetupUrl() + " kept as " + kUpdateFile}));
}

}  // namespace
