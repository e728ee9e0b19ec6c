// The pure rules of the HTTP download: URL schemes, sizes and steps, the
// temporary name and its leftovers, header dates and the failure texts.
#include "net/download_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadRules, OnlyAnAddressWithoutASchemeGetsHttp) {
  const struct {
    const char* url;
    const char* opened;
  } cases[] = {
      {"https://example.test/a/setup.exe", "https://example.test/a/setup.exe"},
      {"HTTPS://Example.test/x", "HTTPS://Example.test/x"},
      {"http://example.test/x", "http://example.test/x"},
      {"ftp://example.test/x", "ftp://example.test/x"},
      {"example.test/setup.exe", "http://example.test/setup.exe"},
      // A host with a port is not a scheme.
      {"127.0.0.1:8080/setup.exe", "http://127.0.0.1:8080/setup.exe"},
      {"localhost:8080/setup.exe", "http://localhost:8080/setup.exe"},
      // "http://" inside a query does not make the address absolute.
      {"example.test/get?from=http://other.test/", "http://example.test/get?from=http://other.test/"},
      {"", "http://"},
      {"://x", "http://://x"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlWithScheme(c.url), c.opened) << c.url;
}

TEST(DownloadRules, AddressesTakenApart) {
  const struct {
    const char* url;
    bool ok, secure;
    const char *host, *user, *password;
    uint16_t port;
    const char* object;
  } cases[] = {
      {"http://example.test/a/setup.exe", true, false, "example.test", "", "", 80, "/a/setup.exe"},
      {"HTTPS://Example.test", true, true, "Example.test", "", "", 443, "/"},
      {"https://localhost:8443/x?y=1#part", true, true, "localhost", "", "", 8443, "/x?y=1"},
      {"http://ann:secret@host:81?q", true, false, "host", "ann", "secret", 81, "/?q"},
      {"http://[::1]:8080/x", true, false, "::1", "", "", 8080, "/x"},
      {"http://[::1]/x", true, false, "::1", "", "", 80, "/x"},
      {"ftp://example.test/x", false, false, "", "", "", 0, ""},
      {"example.test/x", false, false, "", "", "", 0, ""},
      {"http:///x", false, false, "", "", "", 0, ""},
      {"http://host:0/x", false, false, "", "", "", 0, ""},
      {"http://host:65536/x", false, false, "", "", "", 0, ""},
      {"http://host:8o/x", false, false, "", "", "", 0, ""},
      {"http://[::1/x", false, false, "", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parts = SplitUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parts->secure, c.secure);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->user, c.user);
    EXPECT_EQ(parts->password, c.password);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->object, c.object);
  }
}

TEST(DownloadRules, RedirectsAndStatuses) {
  const std::string base = "https://a.test:8443/dir/setup.exe?x=1#f";
  const struct {
    const char *location, *resolved;
  } cases[] = {
      {"http://b.test/y", "http://b.test/y"},
      {"//c.test/z", "https://c.test/z"},
      {"/root.exe", "https://a.test:8443/root.exe"},
      {"other.exe", "https://a.test:8443/dir/other.exe"},
      {"?x=2", "https://a.test:8443/dir/setup.exe?x=2"},
      {" next.exe ", "https://a.test:8443/dir/next.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveRedirect(base, c.location), c.resolved) << c.location;
  EXPECT_EQ(ResolveRedirect("http://h", "x"), "http://h/x");
  for (uint32_t status : {301u, 302u, 303u, 307u, 308u}) EXPECT_TRUE(IsRedirectStatus(status)) << status;
  for (uint32_t status : {200u, 206u, 300u, 304u, 404u}) EXPECT_FALSE(IsRedirectStatus(status)) << status;
  EXPECT_TRUE(IsFileStatus(200, false));
  EXPECT_FALSE(IsFileStatus(206, false));
  EXPECT_TRUE(IsFileStatus(206, true));
  EXPECT_FALSE(IsFileStatus(204, true));
  EXPECT_FALSE(IsFileStatus(500, false));
}

TEST(DownloadRules, DisplayNameIsTheLastSegment) {
  EXPECT_EQ(DisplayName("http://example.test/dir/Setup.exe"), "Setup.exe");
  EXPECT_EQ(DisplayName("example.test:80"), "80");
  EXPECT_EQ(DisplayName("Setup.exe"), "Setup.exe");
  EXPECT_EQ(DisplayName("http://example.test/dir/"), "");
}

TEST(DownloadRules, ChunksAndProgressSteps) {
  const struct {
    uint32_t size, chunk;
    int maximum;
  } cases[] = {
      {15, 1, 16},          {1, 1, 2},     {81920, 8192, 11},
      {1000000, 8192, 124}, {100, 10, 11}, {kUnknownSize, 8192, 524289},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChunkSize(c.size), c.chunk) << c.size;
    EXPECT_EQ(ProgressMaximum(c.size, c.chunk), c.maximum) << c.size;
  }
  // A download that continues kept bytes starts with them done: the chunks
  // they fill, rounded to the nearest, plus the starting step.
  EXPECT_EQ(ProgressStart(0, 8192), 1);
  EXPECT_EQ(ProgressStart(4095, 8192), 1);
  EXPECT_EQ(ProgressStart(4096, 8192), 2);
  EXPECT_EQ(ProgressStart(500000, 8192), 62);
  EXPECT_EQ(ProgressStart(kUnknownSize - 1, 1), 0x7FFFFFFF);
  EXPECT_EQ(ProgressStart(10, 0), 11);
}

TEST(DownloadRules, ReadsStopAtTheAnnouncedSizeAndAtTheBounds) {
  EXPECT_EQ(NextReadSize(1000, 0, 100, false), 100u);
  EXPECT_EQ(NextReadSize(1000, 950, 100, false), 50u);
  EXPECT_EQ(NextReadSize(1000, 1000, 100, false), 0u);
  // Without a Content-Length the count never reaches the value that means
  // "unknown", so a body cannot pass for complete.
  EXPECT_EQ(NextReadSize(kUnknownSize, 0, 8192, false), 8192u);
  EXPECT_EQ(NextReadSize(kUnknownSize, kUnknownSize - 2, 8192, false), 1u);
  EXPECT_EQ(NextReadSize(kUnknownSize, kUnknownSize - 1, 8192, false), 0u);
  // A body in memory is capped whatever the server announces.
  EXPECT_EQ(NextReadSize(kUnknownSize, kMaxContentBytes - 10, 8192, true), 10u);
  EXPECT_EQ(NextReadSize(0x80000000u, kMaxContentBytes, 8192, true), 0u);
}

TEST(DownloadRules, TemporaryNameAndLeftovers) {
  EXPECT_EQ(TemporaryPath("C:\\T\\s.exe", 1000, 5), "C:\\T\\s.exe.1005");
  EXPECT_EQ(TemporaryPath("C:\\T\\s.exe", kUnknownSize, 2), "C:\\T\\s.exe.1");
  const struct {
    const char* found;
    bool leftover;
  } cases[] = {
      {"s.exe.1005", true}, {"S.EXE.7", true},   {"s.exe", false},  {"s.exe.", false},
      {"s.exe1", false},    {"xs.exe.1", false}, {"s.ex.1", false}, {"s.exe.1.2", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLeftoverName("s.exe", c.found), c.leftover) << c.found;
  EXPECT_FALSE(IsLeftoverName("", ".x"));
}

TEST(DownloadRules, LastModifiedBecomesAPackedFileDate) {
  // 11 Dec 2026 16:21:07: date (46 << 9 | 12 << 5 | 11), time (16 << 11 | 21 << 5 | 3).
  EXPECT_EQ(PackedFileDate({2026, 12, 11, 16, 21, 7, 0}),
            (uint32_t{46 << 9 | 12 << 5 | 11} << 16) | (16 << 11 | 21 << 5 | 3));
  EXPECT_EQ(PackedFileDate({1980, 1, 1, 0, 0, 0, 0}), uint32_t{1 << 5 | 1} << 16);
  EXPECT_NE(PackedFileDate({2024, 2, 29, 0, 0, 0, 0}), 0u);
  const HttpDate refused[] = {
      {},  // an absent header leaves every field zero
      {1979, 12, 31, 23, 59, 59, 0},
      {2108, 1, 1, 0, 0, 0, 0},
      {2023, 2, 29, 0, 0, 0, 0},
      {2026, 13, 1, 0, 0, 0, 0},
      {2026, 4, 31, 0, 0, 0, 0},
      {2026, 1, 1, 24, 0, 0, 0},
      {2026, 1, 1, 0, 60, 0, 0},
      {2026, 1, 1, 0, 0, 60, 0},
      {2026, 1, 1, 0, 0, 0, 1000},
      {2026, 1, 0, 0, 0, 0, 0},
      {-5, -1, -1, -1, -1, -1, -1},
  };
  for (const auto& d : refused) EXPECT_EQ(PackedFileDate(d), 0u) << d.year << "-" << d.month << "-" << d.day;
}

TEST(DownloadRules, MeterUnits) {
  EXPECT_FALSE(UseKilobytes(102400));
  EXPECT_TRUE(UseKilobytes(102401));
  EXPECT_FALSE(UseMegabytes(10485760));
  EXPECT_TRUE(UseMegabytes(10485761));
}

TEST(DownloadRules, FailureTexts) {
  EXPECT_STREQ(kInitErrorText, "Unable to initialize \"WinINet.dll\"");
  EXPECT_EQ(OpenErrorText("example.test/a.exe"), "Unable to open Internet Connection: example.test/a.exe");
  EXPECT_EQ(OpenErrorText("x/a.exe", "the server's certificate has expired or is not yet valid"),
            "Unable to open Internet Connection: x/a.exe (the server's certificate has expired or is not yet "
            "valid)");
  EXPECT_EQ(StatusErrorText("http://x/a.exe", 500, "Internal Server Error"),
            "<B>HTTP 500 Internal Server Error</B><P><P>URL:  http://x/a.exe.<P><P>The server did not send "
            "the file.");
  // The server's words cannot bring tags or control characters along.
  EXPECT_EQ(StatusErrorText("u", 503, "<B>Busy\r\n" + std::string(100, 'z')),
            "<B>HTTP 503 BBusy" + std::string(59, 'z') +
                "</B><P><P>URL:  u.<P><P>The server did not send the file.");
  EXPECT_EQ(
      StatusErrorText("http://x/a.exe", 404, "Not Found"),
      "<B>404 File Not Found...</B><P><P>URL:  http://x/a.exe.<P><P>Please make sure the file is available "
      "and access is allowed to this file.");
  EXPECT_EQ(InternetErrorReason(12038), "the server's certificate is made out to another name");
  EXPECT_EQ(InternetErrorReason(12037), "the server's certificate has expired or is not yet valid");
  EXPECT_EQ(InternetErrorReason(12045), "the server's certificate is not from a trusted authority");
  EXPECT_EQ(InternetErrorReason(1), "");
  // Passing troubles of the connection are worth another attempt; a
  // certificate's fault is not, nor a time-out, which took long enough.
  for (uint32_t code : {12007u, 12029u, 12030u, 12031u, 12152u})
    EXPECT_TRUE(IsPassingNetworkError(code)) << code;
  for (uint32_t code : {12002u, 12037u, 12038u, 12045u, 12057u, 0u, 5u})
    EXPECT_FALSE(IsPassingNetworkError(code)) << code;
  EXPECT_EQ(TimeoutReason(180000), "the server did not answer within 180 seconds");
  EXPECT_EQ(NotFoundText("http://x/a.exe"), "http://x/a.exe --- File Not Found !");
  EXPECT_EQ(ReadErrorText("a.exe", ""), "a.exe --- Error downloading file");
  EXPECT_EQ(ReadErrorText("a.exe", "timed out"), "a.exe --- Error downloading file (timed out)");
  EXPECT_EQ(DownloadTraceLine(42, kAbortedText), "42 HTTP_DownloadFile_Incremental: Download Aborted");
}

}  // namespace
