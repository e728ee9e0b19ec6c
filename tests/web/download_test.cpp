// HTTP downloads under Wine against a real nginx on 127.0.0.1: complete,
// chunked, redirected, error statuses, failures, https with sound and faulty
// certificates, an abort through the main window and a server that goes away
// in the middle, as the stub's download code meets them; the size query and
// the continuing of kept bytes, with nginx's access log counting what
// crossed the network. The stub's trace is watched through the trace viewer.
#include <gtest/gtest.h>
// clang-format off
#include <winsock2.h>  // before windows.h, which would bring the older winsock.h
#include <windows.h>
// clang-format on

#include <functional>
#include <random>
#include <vector>

#include "net/download_rules.h"
#include "net/inet_http.h"
#include "ui/download_abort.h"
#include "ui/main_window.h"
#include "ui/progress_bar.h"
#include "unix_links.h"
#include "util/system_text.h"
#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using web::DocumentRoot;
using web::ReadAll;
using web::Url;
using web::WriteAll;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A port on 127.0.0.1 where nothing listens: one the system just handed out
// and took back.
std::string DeadPort() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::closesocket(s);
  return std::to_string(ntohs(address.sin_port));
}

// Sets a file's modification time (UTC), which nginx sends as Last-Modified.
void SetModified(const fs::path& path, SYSTEMTIME when) {
  FILETIME time;
  ::SystemTimeToFileTime(&when, &time);
  HANDLE file = ::CreateFileA(path.string().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ::SetFileTime(file, nullptr, nullptr, &time);
  ::CloseHandle(file);
}

// The progress object a download reports to, recording the reports; `on_step`
// runs inside step n (from 1).
struct RecordingBar {
  int maximum = -1, position = -1, steps = 0;
  std::function<void(int step)> on_step;
  TProgBar bar{[this](int event, int, int max, int pos, int, const std::string&) {
    if (event == 0) {
      maximum = max;
      position = pos;
    } else if (event == 1) {
      ++steps;
      if (on_step) on_step(steps);
    }
  }};
};

std::vector<std::string> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

// The partial file a download into folder\name kept (name.N, N a number
// from the announced size and date); empty when there is none or several.
fs::path PartialFile(const fs::path& folder, const std::string& name) {
  std::vector<std::string> partial;
  for (const std::string& found : FilesStartingWith(folder, name + "."))
    if (found.find_first_not_of("0123456789", name.size() + 1) == std::string::npos) partial.push_back(found);
  return partial.size() == 1 ? folder / partial[0] : fs::path();
}

struct Download {
  std::string error, content;
  bool declined = false;  // the user aborted
  DownloadReport report;
};

Download Fetch(const std::string& url, const std::string& target, TProgBar* bar = nullptr,
               HWND window = nullptr) {
  Download d;
  SetDownloadAbort(false);
  const Outcome outcome = HTTP_DownloadFile_Incremental(window, url, target, d.content, bar, &d.report);
  d.error = outcome.text();
  d.declined = outcome.declined();
  return d;
}

class HttpDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::temp_directory_path() / ("dunvex-download-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    served_ = DocumentRoot() / name;
    fs::remove_all(served_);
    fs::create_directories(served_);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder_, ignored))
      ::SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder_, ignored);
    fs::remove_all(served_, ignored);
  }
  std::string ServedUrl(const std::string& file) const {
    return Url("/" + served_.filename().string() + "/" + file);
  }

  fs::path folder_;
  fs::path served_;
};

TEST_F(HttpDownload, CompleteFileGoesThroughItsTemporaryNameAndLeftoversGo) {
  const std::string body = RandomBytes(300000, 1);
  WriteAll(served_ / "setup.exe", body);
  SetModified(served_ / "setup.exe", {2025, 6, 0, 15, 10, 20, 30, 0});
  const fs::path target = folder_ / "setup.exe";
  WriteAll(target, "an older download");
  for (const char* leftover : {"setup.exe.123", "setup.exe.old"}) WriteAll(folder_ / leftover, "partial");
  WriteAll(folder_ / "setup.exe.keep", "read-only");
  ::SetFileAttributesA((folder_ / "setup.exe.keep").string().c_str(), FILE_ATTRIBUTE_READONLY);
  WriteAll(folder_ / "setup.exe1", "another file");

  const uint32_t stamp = PackedFileDate({2025, 6, 15, 10, 20, 30, 0});
  const std::string temporary = "setup.exe." + std::to_string(300000 + stamp);
  RecordingBar recording;
  std::vector<std::string> seen_while_running;
  recording.on_step = [&](int step) {
    if (step == 1) seen_while_running = FilesStartingWith(folder_, "setup.exe");
  };
  const size_t log_before = web::AccessLog().size();
  const Download d = Fetch(ServedUrl("setup.exe"), target.string(), &recording.bar);

  EXPECT_EQ(d.error, "");
  EXPECT_EQ(ReadAll(target), body);
  // While running: the old target, the partial file under the announced
  // size and date with its record, the read-only leftover and the
  // unrelated file.
  std::sort(seen_while_running.begin(), seen_while_running.end());
  EXPECT_EQ(seen_while_running, (std::vector<std::string>{"setup.exe", temporary, "setup.exe.keep",
                                                          "setup.exe.resume", "setup.exe1"}));
  auto after = FilesStartingWith(folder_, "setup.exe");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"setup.exe", "setup.exe.keep", "setup.exe1"}));
  EXPECT_EQ(recording.position, 1);
  EXPECT_EQ(recording.maximum, 38);  // ceil(300000 / 8192) + 1
  EXPECT_GE(recording.steps, 37);
  // The warm-up asked with HEAD, so no body was sent for it: the file
  // crossed the network once.
  const std::string log = web::AccessLog().substr(log_before);
  const auto requests = web::LoggedRequests(log, "/setup.exe");
  ASSERT_EQ(requests.size(), 2u) << log;
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[0].agent, "HTTP_Connect_2");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].agent, "HTTP_Connect_3");
  EXPECT_EQ(web::BytesSent(log, "/setup.exe"), body.size());
}

// Outcomes by URL: what the download reports and what it leaves. Only an
// answer with status 200 is the file; the download follows redirects itself
// and at most ten of them.
TEST_F(HttpDownload, OutcomesOfUnusualAnswers) {
  const std::string body = RandomBytes(50000, 2);
  WriteAll(served_ / "small.bin", body);
  WriteAll(served_ / "empty.bin", "");
  WriteAll(DocumentRoot() / "chunked" / "small.bin", body);
  const std::string dead = "http://127.0.0.1:" + DeadPort() + "/x/setup.exe";
  const std::string no_scheme = ServedUrl("small.bin").substr(7);
  const std::string served_path = "/" + served_.filename().string() + "/small.bin";
  const std::string loop = Url("/loop" + served_path);
  const std::string broken = Url("/broken" + served_path);
  const std::string missing = ServedUrl("missing.bin");
  const struct {
    std::string url;
    std::string error;
    bool target;  // the target holds the body afterwards
  } cases[] = {
      {no_scheme, "", true},
      // Not an address with a scheme: "http://" in its query changes nothing.
      {no_scheme + "?from=http://other.test/", "", true},
      {Url("/moved" + served_path), "", true},
      // A chunked answer has no length: it is complete when it ended cleanly.
      {Url("/chunked/small.bin"), "", true},
      {ServedUrl("empty.bin"), ServedUrl("empty.bin") + " --- File Not Found !", false},
      {dead, "Unable to open Internet Connection: " + dead + " (the connection to the server failed)", false},
      {loop, "Unable to open Internet Connection: " + loop + " (more than 10 redirects)", false},
      {broken,
       "<B>HTTP 500 Internal Server Error</B><P><P>URL:  " + broken +
           ".<P><P>The server did not send the file.",
       false},
      {missing,
       "<B>404 File Not Found...</B><P><P>URL:  " + missing +
           ".<P><P>Please make sure the file is available and access is allowed to this file.",
       false},
  };
  const size_t log_before = web::AccessLog().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const fs::path target = folder_ / "small.bin";
    fs::remove(target);
    const Download d = Fetch(c.url, target.string());
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(fs::exists(target) && ReadAll(target) == body, c.target);
    if (!c.target) {
      EXPECT_TRUE(FilesStartingWith(folder_, "small.bin").empty());
    }
    EXPECT_TRUE(FilesStartingWith(folder_, "small.bin.").empty()) << "no partial file is left";
  }
  // The loop was left after ten redirects: eleven requests for the warm-up,
  // eleven for the download.
  EXPECT_EQ(web::CountOf(web::AccessLog().substr(log_before), "HEAD /loop" + served_path + " "), 11u);
  EXPECT_EQ(web::CountOf(web::AccessLog().substr(log_before), "GET /loop" + served_path + " "), 11u);
  // Without a target the body comes back as content.
  const Download in_memory = Fetch(ServedUrl("small.bin"), "");
  EXPECT_EQ(in_memory.error, "");
  EXPECT_EQ(in_memory.content, body);
}

// https to localhost with certificates of the fixture's test CA, which is
// in the machine's trust store while the tests run: the sound certificate
// works, and every faulty one fails with its reason.
TEST_F(HttpDownload, HttpsCertificatesAndTheirFaults) {
  if (fs::exists(web::NginxState() / "tls-skipped"))
    GTEST_SKIP() << ReadAll(web::NginxState() / "tls-skipped");
  const std::string body = RandomBytes(30000, 6);
  WriteAll(served_ / "secure.bin", body);
  const std::string path = "/" + served_.filename().string() + "/secure.bin";
  const auto url = [&](const char* server) { return "https://localhost:" + web::Port(server) + path; };
  const struct {
    const char* server;
    std::string reason;  // empty: the download works
  } cases[] = {
      {"tls", ""},
      {"tls-wrong-name", "the server's certificate is made out to another name"},
      {"tls-expired", "the server's certificate has expired or is not yet valid"},
      {"tls-untrusted", "the server's certificate is not from a trusted authority"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    const fs::path target = folder_ / "secure.bin";
    fs::remove(target);
    const Download d = Fetch(url(c.server), target.string());
    if (c.reason.empty()) {
      EXPECT_EQ(d.error, "");
      EXPECT_TRUE(fs::exists(target) && ReadAll(target) == body);
    } else {
      EXPECT_EQ(d.error, "Unable to open Internet Connection: " + url(c.server) + " (" + c.reason + ")");
      EXPECT_TRUE(FilesStartingWith(folder_, "secure.bin").empty());
    }
  }
}

// The size without the body: HEAD, with and without range support. A
// server that refuses HEAD tells it in the Content-Range of a one-byte read;
// one that neither answers HEAD nor reads ranges sends the whole file for
// that read: its length is the size, and the body is kept for the download
// into the target named, which takes it without a second transfer once the
// server says the file is unchanged.
TEST_F(HttpDownload, FileSizeQuery) {
  const std::string bytes = RandomBytes(12345, 3);
  WriteAll(served_ / "sized.bin", bytes);
  WriteAll(DocumentRoot() / "chunked" / "sized.bin", bytes);
  const std::string path = "/" + served_.filename().string() + "/sized.bin";
  WriteAll(DocumentRoot() / "nohead" / served_.filename() / "sized.bin", bytes);
  const struct {
    const char* name;
    std::string url;
    const char* server;
    uint64_t bytes_sent;
  } cases[] = {
      {"HEAD", Url(path), "main", 0},
      {"HEAD without ranges", Url(path, "noranges"), "noranges", 0},
      {"HEAD refused: one byte", Url("/nohead" + path), "main", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t log_before = web::AccessLog(c.server).size();
    EXPECT_EQ(HTTP_GetFileSize(c.url), 12345);
    EXPECT_EQ(web::BytesSent(web::AccessLog(c.server).substr(log_before), "sized.bin"), c.bytes_sent);
  }
  EXPECT_EQ(HTTP_GetFileSize(Url("/moved" + path)), 12345);
  EXPECT_EQ(HTTP_GetFileSize(Url("/chunked/sized.bin")), -1);
  // The length of an error page is not the file's size.
  EXPECT_EQ(HTTP_GetFileSize(ServedUrl("missing.bin")), -1);
  EXPECT_EQ(HTTP_GetFileSize(Url("/nohead/missing.bin")), -1);
  EXPECT_EQ(HTTP_GetFileSize("http://127.0.0.1:" + DeadPort() + "/sized.bin"), -1);

  // Neither HEAD nor ranges: the file crosses once, for the size query.
  const std::string url = Url("/nohead" + path, "noranges");
  const fs::path target = folder_ / "sized.bin";
  const size_t log_before = web::AccessLog("noranges").size();
  EXPECT_EQ(HTTP_GetFileSize(url, target.string()), 12345);
  EXPECT_FALSE(fs::exists(target)) << "kept as the partial file, not yet the target";
  const Download d = Fetch(url, target.string());
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(d.report.resumed_from, 12345u);
  EXPECT_EQ(ReadAll(target), bytes);
  EXPECT_TRUE(FilesStartingWith(folder_, "sized.bin.").empty());
  const std::string log = web::AccessLog("noranges").substr(log_before);
  EXPECT_EQ(web::BytesSent(log, "sized.bin"), bytes.size()) << log;
  EXPECT_NE(log.find("\"GET /nohead" + path + " HTTP/1.1\" 304 0 "), std::string::npos) << log;
  fs::remove_all(DocumentRoot() / "nohead" / served_.filename());
}

// A download continues what an earlier attempt kept (here one the user
// aborted) when the server sends the rest of the same version; a server
// without ranges, a file changed in between or kept bytes of another address
// start over with the whole file. The progress starts with the kept part
// done, and nothing is left beside the target.
TEST_F(HttpDownload, ContinuesWhatAnEarlierAttemptKept) {
  const std::string path = "/" + served_.filename().string() + "/resume.bin";
  const struct {
    const char* name;
    const char* server;
    bool changed;
    bool other_address;
    bool resumed;
  } cases[] = {
      {"server with ranges", "main", false, false, true},
      {"server without ranges", "noranges", false, false, false},
      {"file changed in between", "main", true, false, false},
      {"kept from another address", "main", false, true, false},
  };
  unsigned seed = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = RandomBytes(400000, ++seed);
    WriteAll(served_ / "resume.bin", body);
    SetModified(served_ / "resume.bin", {2025, 3, 0, 1, 8, 0, 0, 0});
    const fs::path target = folder_ / "resume.bin";
    RecordingBar first;
    first.on_step = [](int step) {
      if (step == 10) SetDownloadAbort(true);
    };
    ASSERT_TRUE(Fetch(Url(path, c.server), target.string(), &first.bar).declined);
    const fs::path partial = PartialFile(folder_, "resume.bin");
    ASSERT_FALSE(partial.empty());
    const uint32_t kept = static_cast<uint32_t>(fs::file_size(partial));
    if (c.changed) {
      // Same size, another date: another version.
      body = RandomBytes(400000, 100 + seed);
      WriteAll(served_ / "resume.bin", body);
      SetModified(served_ / "resume.bin", {2025, 3, 0, 2, 8, 0, 0, 0});
    }
    const std::string url = c.other_address ? Url("/moved" + path, c.server) : Url(path, c.server);
    const size_t log_before = web::AccessLog(c.server).size();
    RecordingBar second;
    const Download d = Fetch(url, target.string(), &second.bar);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(ReadAll(target), body);
    EXPECT_TRUE(FilesStartingWith(folder_, "resume.bin.").empty())
        << "neither the partial file nor its record";
    EXPECT_EQ(d.report.resumed_from, c.resumed ? kept : 0u);
    EXPECT_EQ(second.position, c.resumed ? ProgressStart(kept, kReadBufferSize) : 1);
    EXPECT_EQ(second.maximum, ProgressMaximum(400000, kReadBufferSize));
    // Only the rest crossed the network, or the whole file once.
    const std::string log = web::AccessLog(c.server).substr(log_before);
    std::vector<web::LoggedRequest> gets;
    for (const auto& request : web::LoggedRequests(log, "/resume.bin"))
      if (request.method == "GET" && request.status != 302) gets.push_back(request);
    ASSERT_EQ(gets.size(), 1u) << log;
    EXPECT_EQ(gets[0].status, c.resumed ? 206 : 200);
    EXPECT_EQ(gets[0].bytes, c.resumed ? 400000u - kept : 400000u);
    fs::remove(target);
  }
}

// Kept bytes are continued only in the file that was created for them: a
// hard or symbolic link put in the partial file's place is never written
// through. The link's name goes with the leftovers; Wine's DeleteFile
// removes the file a symbolic link leads to rather than the link (Windows
// removes the link), so there the download then finds the name taken and
// fails, and the other file is gone, not written.
TEST_F(HttpDownload, ALinkInPlaceOfAPartialFileIsNotWrittenThrough) {
  const std::string body = RandomBytes(300000, 20);
  WriteAll(served_ / "linked.bin", body);
  const fs::path target = folder_ / "linked.bin";
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    RecordingBar first;
    first.on_step = [](int step) {
      if (step == 5) SetDownloadAbort(true);
    };
    ASSERT_TRUE(Fetch(ServedUrl("linked.bin"), target.string(), &first.bar).declined);
    const fs::path partial = PartialFile(folder_, "linked.bin");
    ASSERT_FALSE(partial.empty());
    const fs::path victim = folder_ / "victim.txt";
    WriteAll(victim, "not to be written");
    fs::remove(partial);
    const std::string link = fixture::UnixPath(partial.string());
    const std::string other = fixture::UnixPath(victim.string());
    ASSERT_TRUE(fixture::RunUnix(std::string(symbolic ? "/bin/ln -s \"" : "/bin/ln \"") + other + "\" \"" +
                                 link + "\""));
    ASSERT_TRUE(fixture::PathBecomes(partial.string(), true));
    const Download d = Fetch(ServedUrl("linked.bin"), target.string());
    EXPECT_EQ(d.report.resumed_from, 0u);
    if (!symbolic) {
      EXPECT_EQ(d.error, "");
      EXPECT_TRUE(ReadAll(target) == body);
      EXPECT_EQ(ReadAll(victim), "not to be written");
      EXPECT_TRUE(FilesStartingWith(folder_, "linked.bin.").empty());
    } else if (fs::exists(victim)) {
      EXPECT_EQ(ReadAll(victim), "not to be written");
    }
    // Nothing of the download went into the other file.
    EXPECT_EQ(ReadAll(victim).find(body.substr(0, 64)), std::string::npos);
    fixture::RunUnix("/bin/rm -f \"" + link + "\"");
    fixture::PathBecomes(partial.string(), false);
    fs::remove(victim);
    fs::remove(target);
  }
}

void CALLBACK EndStuckRun(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(1); }

// Closing the main window while a slow download runs: the close only asks the
// download to stop, which ends after its current chunk.
TEST_F(HttpDownload, ClosingTheMainWindowAbortsTheDownload) {
  const std::string body = RandomBytes(1 << 20, 4);
  WriteAll(DocumentRoot() / "slow" / "big.bin", body);
  const fs::path target = folder_ / "big.bin";
  Download d;
  bool shown = false;
  bool window_alive_after = false;
  MainWindowSettings settings;
  settings.class_name = "Z:\\dunvex\\download test.exe";
  settings.title = "Download test";
  MainWindow* main = nullptr;
  bool started = false;
  settings.on_timer = [&] {
    if (started) return;
    started = true;
    RecordingBar recording;
    recording.on_step = [&](int step) {
      if (step == 3) {
        shown = ::IsWindowVisible(main->Handle()) != FALSE;
        ::PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
      }
    };
    d = Fetch(Url("/slow/big.bin"), target.string(), &recording.bar, main->Handle());
    window_alive_after = ::IsWindow(main->Handle()) != FALSE;
    main->DestroyMainWindow();
  };
  MainWindow window(settings);
  main = &window;
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 60000, EndStuckRun);
  window.Run();
  ::KillTimer(nullptr, guard);
  MSG quit;
  while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  EXPECT_TRUE(d.declined) << d.error;
  EXPECT_FALSE(d.report.broken) << "the user's abort is no reason to try again";
  EXPECT_TRUE(shown) << "a download given the main window shows it";
  EXPECT_TRUE(window_alive_after) << "the first close only stops the download";
  EXPECT_FALSE(fs::exists(target));
  // What arrived is kept for a later attempt, with its record.
  const fs::path partial = PartialFile(folder_, "big.bin");
  ASSERT_FALSE(partial.empty());
  EXPECT_TRUE(fs::exists(folder_ / "big.bin.resume"));
  const uintmax_t size = fs::file_size(partial);
  EXPECT_GT(size, 0u);
  EXPECT_LT(size, body.size());
  EXPECT_EQ(ReadAll(partial), body.substr(0, static_cast<size_t>(size)));
}

// The server goes away in the middle: the partial file stays, the target is
// not made and the failure is traced once. Runs once per fixture: the slow
// server stays down afterwards.
TEST_F(HttpDownload, ServerStoppedInTheMiddle) {
  const std::string body = RandomBytes(1 << 20, 5);
  WriteAll(DocumentRoot() / "doomed.bin", body);
  const fs::path target = folder_ / "doomed.bin";
  web::TraceCapture trace(folder_.parent_path() / "dunvex-download-trace.txt");
  RecordingBar recording;
  bool stopped = false;
  recording.on_step = [&](int step) {
    if (step == 5) stopped = web::StopDoomedServer();
  };
  const Download d = Fetch(Url("/doomed.bin", "doomed"), target.string(), &recording.bar);
  const std::string traced = trace.Stop();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(d.report.broken) << "worth another attempt";
  EXPECT_EQ(d.error.rfind("doomed.bin --- Error downloading file (", 0), 0u) << d.error;
  EXPECT_FALSE(fs::exists(target));
  const fs::path partial = PartialFile(folder_, "doomed.bin");
  ASSERT_FALSE(partial.empty());
  const uintmax_t size = fs::file_size(partial);
  EXPECT_GT(size, 0u);
  EXPECT_LT(size, body.size());
  EXPECT_EQ(ReadAll(partial), body.substr(0, static_cast<size_t>(size)));
  EXPECT_EQ(web::CountOf(traced, " HTTP_DownloadFile_Incremental: "), 1u) << traced;
  EXPECT_NE(
      traced.find(std::to_string(::GetCurrentProcessId()) + " HTTP_DownloadFile_Incremental: " + d.error),
      std::string::npos)
      << traced;
}

}  // namespace
