// The decisions of an HTTP download that need no network: how a URL is
// opened, how headers become sizes and dates, where a partial download lives
// and how its progress is split, and the texts a failed download reports.
// Pure, so that the host build tests them; every number here may come from a
// hostile server and is taken as it is, never trusted to be sane.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Content-Length when the header is absent or unreadable.
inline constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
// The largest read of one pass; the buffer has this size.
inline constexpr uint32_t kReadBufferSize = 8192;
// A body kept in memory (no target file) is small: information files.
inline constexpr uint32_t kMaxContentBytes = 16u << 20;

// The address to open: unchanged when it starts with a scheme
// ("letters://"), else with "http://" in front.
std::string UrlWithScheme(std::string_view url);

// An http or https address taken apart for the connection and the request.
struct UrlParts {
  bool secure = false;  // https
  std::string host;     // an IPv6 literal without its brackets
  uint16_t port = 0;    // 80 or 443 unless the address gives one
  std::string user, password;
  std::string object;  // path and query, at least "/"; the fragment is dropped
};
// nullopt for another scheme, no scheme, no host or a port that is no
// number from 1 to 65535.
std::optional<UrlParts> SplitUrl(std::string_view url);

// A download follows redirects itself, at most this many; the system's own
// following has no bound, and a redirect loop would never end.
inline constexpr int kMaxRedirects = 10;
bool IsRedirectStatus(uint32_t status);  // 301, 302, 303, 307, 308
// Only these answers are the file: 200, and 206 for the first-byte request
// that warms the server up.
bool IsFileStatus(uint32_t status, bool warm_up);
// Where a redirect leads: `location` when it is an address with a scheme,
// else resolved against `base` ("//host/x", "/x", "?q", "x"). Empty for an
// empty location.
std::string ResolveRedirect(std::string_view base, std::string_view location);

// The last segment of the URL, for texts ("/" and ":" both end a segment).
std::string DisplayName(std::string_view url);

// size / 10 within 1 ... kReadBufferSize: a small file still takes about ten
// steps of the progress bar.
uint32_t ChunkSize(uint32_t size);
// The progress bar's maximum: one step per chunk plus the starting one.
int ProgressMaximum(uint32_t size, uint32_t chunk);
// The bar's starting position: the chunks already received (those an
// earlier attempt kept, shown as done), rounded, plus the starting step.
int ProgressStart(uint32_t received, uint32_t chunk);

// How many bytes the next read may ask for: a chunk, but never past the
// announced size, nor past what a 32-bit count or the memory cap can hold.
uint32_t NextReadSize(uint32_t size, uint32_t received, uint32_t chunk, bool to_memory);

// target + "." + (size + stamp) modulo 2^32: a new announcement of the file
// (other size or date) never continues an old partial file.
std::string TemporaryPath(std::string_view target, uint32_t size, uint32_t stamp);
// True when `found` (a file name without folder) is a leftover of an earlier
// download of `target_name`: that name, a dot and at least one character.
bool IsLeftoverName(std::string_view target_name, std::string_view found);

struct HttpDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// The packed file date (date high, time low 16 bits, two-second steps) of a
// parsed Last-Modified header; 0 when any field is out of range or the year
// lies outside 1980 ... 2107.
uint32_t PackedFileDate(const HttpDate& date);

// Meter units: kilobytes above 100 KB, megabytes above 10 MB.
bool UseKilobytes(uint32_t size);
bool UseMegabytes(uint32_t size);

inline constexpr const char* kInitErrorText = "Unable to initialize \"WinINet.dll\"";
inline constexpr const char* kAbortedText = "Download Aborted";
// "Unable to open Internet Connection: " + url, and " (reason)" when there
// is one.
std::string OpenErrorText(std::string_view url, std::string_view reason = "");
std::string NotFoundText(std::string_view url);
// An answer that is not the file, naming its status: the "404 File Not
// Found" message for 404 and 410, else the status and the server's text for
// it (printable ASCII, no tags, at most 64 characters). Rich text.
std::string StatusErrorText(std::string_view url, uint32_t status, std::string_view status_text);
// Why a request failed, for the WinINet errors a user can act on (time-out,
// server name, connection, certificates: expired, another name, untrusted);
// empty for other codes, whose system text is used instead.
std::string InternetErrorReason(uint32_t code);
// The WinINet errors of a connection that failed or broke off on the way
// (name not resolved, no connection, aborted, reset, a garbled answer):
// another attempt a little later may get through. Certificates and the like
// fail the same way every time, and a time-out has already made the user
// wait as long as a download may.
bool IsPassingNetworkError(uint32_t code);
// A network step that lasted its whole time-out ended by it, whatever error
// the system reports for it.
std::string TimeoutReason(uint32_t milliseconds);
// display + " --- Error downloading file", and " (reason)" when there is one.
std::string ReadErrorText(std::string_view display_name, std::string_view reason);
// The trace line of a failed download.
std::string DownloadTraceLine(uint32_t process_id, std::string_view error);
