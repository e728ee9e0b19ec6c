// The WinINet download. Decisions live in download_rules; this file only
// talks to the system.
#include "net/inet_http.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "net/bytes_rate.h"
#include "net/download_rules.h"
#include "net/wininet_binding.h"
#include "ui/download_abort.h"
#include "ui/progress_bar.h"
#include "util/file_writer.h"
#include "util/message_pump.h"
#include "util/path_ops.h"
#include "util/string_ops.h"
#include "util/system_text.h"
#include "util/trace.h"
#include "util/win32_handle.h"

namespace {

using inet::InetHandle;

constexpr char kProbeAgent[] = "HTTP_Connect_2";
constexpr char kDownloadAgent[] = "HTTP_Connect_3";
// Every network step of a download (connect, send, each receive) may take
// this long; then it fails, and the window, which a waiting call holds, is
// the user's again.
constexpr DWORD kTimeoutMs = 180000;
// The warm-up and the size query ask for next to nothing: a server that
// does not answer them within this time has not woken up.
constexpr DWORD kProbeTimeoutMs = 30000;
constexpr DWORD kPumpIntervalMs = 5;
// Chunks are read into a buffer of this size and written to the partial file
// when it is full: one file write per several chunks of the network.
constexpr size_t kWriteBufferSize = 64 * 1024;
constexpr DWORD kClockSlackMs = 500;
// The warm-up request reads nothing, but WinINet may read an unread answer
// to its end before the handle closes (Wine does, for a whole setup file):
// asking for the first byte only keeps that answer small. A server that
// ignores ranges answers in full, as without the header.
constexpr char kFirstByteOnly[] = "Range: bytes=0-0\r\n";

// The time-outs go on the session and again on every request: Wine takes
// the send and receive time-outs from the request handle only.
void SetInternetTimeouts(HINTERNET handle, DWORD milliseconds) {
  static constexpr std::array<DWORD, 7> kOptions = {
      INTERNET_OPTION_CONNECT_TIMEOUT,  INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
      INTERNET_OPTION_RECEIVE_TIMEOUT,  INTERNET_OPTION_SEND_TIMEOUT,    INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
      INTERNET_OPTION_DATA_SEND_TIMEOUT};
  for (DWORD option : kOptions) {
    DWORD value = milliseconds;
    inet::SetOption(handle, option, &value, sizeof value);
  }
}

// Why a network call failed: a call that lasted its time-out ended by it;
// else the reason the user can act on, WinINet's own text, the system's, or
// the server's last words.
std::string FailureReason(DWORD error, DWORD elapsed, DWORD timeout) {
  // The clock's ticks are coarser than the system's wait.
  if (elapsed + kClockSlackMs >= timeout) return TimeoutReason(timeout);
  std::string reason = InternetErrorReason(error);
  if (reason.empty()) reason = inet::ErrorText(error);
  if (reason.empty()) reason = inet::LastResponseText();
  if (reason.empty()) {
    ::SetLastError(error);
    reason = LastErrorText();
  }
  return reason;
}

// An answered request and the connection it came over, closed together
// (the request first).
struct Request {
  InetHandle connection;
  InetHandle request;
  uint32_t status = 0;
  std::string status_text;
};

uint32_t QueryStatus(HINTERNET request) {
  DWORD status = 0;
  DWORD length = sizeof status;
  if (!inet::QueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length)) return 0;
  return status;
}

std::string QueryText(HINTERNET request, DWORD info) {
  char text[2048] = {};
  DWORD length = sizeof text - 1;
  if (!inet::QueryInfo(request, info, text, &length)) return "";
  return std::string(text, strnlen(text, sizeof text));
}

// Wine reports a certificate from an authority nobody trusts as one whose
// revocation could not be checked. Sent once more without the revocation
// check, the request tells the certificate's real fault; the request fails
// either way, for nothing is accepted that way.
DWORD UnderlyingCertificateError(HINTERNET request, const std::string& headers) {
  DWORD flags = SECURITY_FLAG_IGNORE_REVOCATION;
  if (!inet::SetOption(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags) ||
      inet::SendRequest(request, headers))
    return ERROR_INTERNET_SEC_CERT_REV_FAILED;
  const DWORD error = ::GetLastError();
  return error == 0 ? ERROR_INTERNET_SEC_CERT_REV_FAILED : error;
}

// Sends one GET for the address; empty when an answer came, else why not.
std::string SendGet(HINTERNET session, const UrlParts& url, const std::string& headers, DWORD flags,
                    DWORD timeout, Request& out) {
  out.request.Close();
  out.connection.Reset(inet::Connect(session, url.host, url.port, url.user, url.password));
  if (!out.connection) return FailureReason(::GetLastError(), 0, timeout);
  // Redirects are followed by the caller, which counts them.
  const DWORD request_flags =
      flags | INTERNET_FLAG_NO_AUTO_REDIRECT | (url.secure ? INTERNET_FLAG_SECURE : 0);
  out.request.Reset(inet::OpenRequest(out.connection.Get(), url.object, request_flags));
  if (!out.request) return FailureReason(::GetLastError(), 0, timeout);
  SetInternetTimeouts(out.request.Get(), timeout);
  const DWORD started = ::GetTickCount();
  if (!inet::SendRequest(out.request.Get(), headers)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_INTERNET_SEC_CERT_REV_FAILED)
      error = UnderlyingCertificateError(out.request.Get(), headers);
    return FailureReason(error, ::GetTickCount() - started, timeout);
  }
  out.status = QueryStatus(out.request.Get());
  out.status_text = QueryText(out.request.Get(), HTTP_QUERY_STATUS_TEXT);
  return "";
}

// Opens `address` over the session, following at most kMaxRedirects
// redirects; the error text (naming `shown_url`) or empty.
std::string OpenRequest(HINTERNET session, const std::string& address, const std::string& shown_url,
                        const std::string& headers, DWORD flags, DWORD timeout, Request& out) {
  std::string current = address;
  for (int redirects = 0;; ++redirects) {
    const std::optional<UrlParts> url = SplitUrl(current);
    if (!url) return OpenErrorText(shown_url, Concat({"not an http or https address: ", current}));
    if (const std::string reason = SendGet(session, *url, headers, flags, timeout, out); !reason.empty())
      return OpenErrorText(shown_url, reason);
    if (!IsRedirectStatus(out.status)) return "";
    if (redirects == kMaxRedirects)
      return OpenErrorText(shown_url, Concat({"more than ", std::to_string(kMaxRedirects), " redirects"}));
    current = ResolveRedirect(current, QueryText(out.request.Get(), HTTP_QUERY_LOCATION));
    if (current.empty()) return OpenErrorText(shown_url, "a redirect without an address");
    TraceStep({" HTTP redirect ", std::to_string(out.status), " to ", current});
  }
}

// Some servers answer the first request of a connection slowly or not at all
// (dial-up, proxies waking up); one request that is thrown away gets that
// over with before the real one. Its answer and its failures do not matter.
void WarmUpUrl(const std::string& url) {
  InetHandle session(inet::Open(kProbeAgent));
  if (!session) return;
  SetInternetTimeouts(session.Get(), kProbeTimeoutMs);
  Request request;
  OpenRequest(session.Get(), url, url, kFirstByteOnly, 0, kProbeTimeoutMs, request);
}

uint32_t QueryContentLength(HINTERNET request) {
  DWORD value = kUnknownSize;
  DWORD length = sizeof value;
  if (!inet::QueryInfo(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &length))
    return kUnknownSize;
  return value;
}

uint32_t QueryLastModified(HINTERNET request) {
  SYSTEMTIME time{};
  DWORD length = sizeof time;
  if (!inet::QueryInfo(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &time, &length))
    return 0;
  return PackedFileDate(
      {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds});
}

// Partial files of earlier attempts at the same target; read-only files
// stay, and so does anything that is not target + "." + something.
void DeleteLeftovers(const std::string& target) {
  const std::string name = FileNamePart(target);
  const std::string folder = target.substr(0, target.size() - name.size());
  WIN32_FIND_DATAA found{};
  const FindHandle search(::FindFirstFileA(Concat({target, ".*"}).c_str(), &found));
  if (!search) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0 &&
        IsLeftoverName(name, found.cFileName))
      ::DeleteFileA((folder + found.cFileName).c_str());
  } while (::FindNextFileA(search.Get(), &found));
}

// Size on disk; 0 when the file does not exist.
uint64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

struct Body {
  std::string error;
  bool ended = false;  // the server said the body is over: every byte is here
};

// The read loop of one opened request.
Body ReadBody(HINTERNET request, const std::string& display, uint32_t size, const std::string& temporary,
              std::string& content, TProgBar* bar) {
  const uint32_t chunk = ChunkSize(size);
  if (bar) bar->Start(1, ProgressMaximum(size, chunk));
  TBytesRate meter(UseKilobytes(size), UseMegabytes(size));
  if (bar) bar->Caption(display);

  // The partial file is always new: nothing of that name (a leftover that
  // could not go, or a link planted to lead the bytes elsewhere) is
  // written through.
  std::optional<FileWriter> file;
  if (!temporary.empty()) file.emplace(temporary, FileWriter::Mode::kCreateNew);
  // Filled chunk by chunk, written when the next chunk would not fit.
  std::vector<char> buffer(std::max<size_t>(kWriteBufferSize, kReadBufferSize));
  size_t filled = 0;
  const auto flush = [&] {
    const bool ok = filled == 0 || file->Append(buffer.data(), filled);
    filled = 0;
    return ok;
  };
  Body body;
  std::string& error = body.error;
  if (file && !file->IsOpen()) error = ReadErrorText(display, LastErrorText());
  uint32_t received = 0;
  DWORD last_pump = ::GetTickCount() - kPumpIntervalMs;
  while (error.empty()) {
    // Between chunks the windows get their messages, without sleeping: a
    // wait would cost more than a chunk takes to arrive. On a fast link a
    // chunk arrives in a tenth of a millisecond, less than looking at the
    // queue costs under Wine, so the queue is looked at every few
    // milliseconds, which the user cannot tell from every chunk. A progress
    // bar looks at the queue at that rate in its steps already.
    if (!bar && ::GetTickCount() - last_pump >= kPumpIntervalMs) {
      PumpPendingMessages();
      last_pump = ::GetTickCount();
    }
    if (DownloadAbortRequested() || (bar && bar->CancelRequested())) {
      error = kAbortedText;
      break;
    }
    const uint32_t wanted = NextReadSize(size, received, chunk, temporary.empty());
    DWORD n = 0;
    bool ok = true;
    if (wanted == 0) {
      // A known size fully received ends the body; anything else hit a bound.
      if (size == kUnknownSize || received < size)
        error = ReadErrorText(display, "the file is too large");
      else
        body.ended = true;
      break;
    }
    if (file && buffer.size() - filled < wanted && !flush()) {
      error = ReadErrorText(display, LastErrorText());
      break;
    }
    char* const into = file ? buffer.data() + filled : buffer.data();
    const DWORD started = ::GetTickCount();
    ok = inet::ReadFile(request, into, wanted, &n) != FALSE;
    if (ok && n > wanted) {  // a count beyond the buffer is not believed
      n = 0;
      ok = false;
    }
    if (!ok) {
      error = ReadErrorText(display, FailureReason(::GetLastError(), ::GetTickCount() - started, kTimeoutMs));
      break;
    }
    received += n;
    if (file)
      filled += n;
    else
      content.append(into, n);
    // Only a shown progress needs the meter's text.
    if (n > 0 && bar) bar->Step(meter.Text(size, received, n, ::GetTickCount()));
    if (n == 0) {
      // The end of the data: complete when no length was announced (a
      // chunked answer ends with its last chunk, a plain one when the server
      // closes), else only with every announced byte.
      if (size != kUnknownSize && received < size)
        error = ReadErrorText(display, Concat({"the connection closed after ", std::to_string(received),
                                               " of ", std::to_string(size), " bytes"}));
      else
        body.ended = true;
      break;
    }
  }
  if (file) {
    if (!flush() && error.empty()) error = ReadErrorText(display, LastErrorText());
    file->Close();
  }
  return body;
}

// Reads an opened request into the target (through its partial file) or
// into `content`; the error text or empty.
std::string Receive(HINTERNET request, HWND window, const std::string& display, const std::string& target,
                    std::string& content, TProgBar* bar) {
  const uint32_t size = QueryContentLength(request);
  const uint32_t stamp = QueryLastModified(request);
  if (reinterpret_cast<uintptr_t>(window) > 10) ::ShowWindow(window, SW_SHOW);
  std::string temporary;
  if (!target.empty()) {
    temporary = TemporaryPath(target, size, stamp);
    DeleteLeftovers(target);
  }
  const Body body = ReadBody(request, display, size, temporary, content, bar);
  if (DownloadAbortRequested()) return kAbortedText;
  if (!body.error.empty()) return body.error;
  if (temporary.empty() || !body.ended) return "";
  if (size != kUnknownSize && FileSizeOf(temporary) != size)
    return ReadErrorText(display, "the file on disk is not the size announced");
  // The whole file is there: it takes the target's place, and a file or
  // link of that name goes (never written through).
  if (!::MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
    return ReadErrorText(display, LastErrorText());
  return "";
}

}  // namespace

Outcome HTTP_DownloadFile_Incremental(HWND window, const std::string& url, const std::string& target,
                                      std::string& content, TProgBar* bar) {
  const std::string display = DisplayName(url);
  std::string error;
  content.clear();
  WarmUpUrl(url);
  {
    InetHandle session(inet::Open(kDownloadAgent));
    if (!session) {
      error = kInitErrorText;
    } else {
      SetInternetTimeouts(session.Get(), kTimeoutMs);
      Request request;
      error =
          OpenRequest(session.Get(), UrlWithScheme(url), url, "", INTERNET_FLAG_RELOAD, kTimeoutMs, request);
      if (error.empty() && !IsFileStatus(request.status, false))
        error = StatusErrorText(url, request.status, request.status_text);
      if (error.empty() && QueryContentLength(request.request.Get()) == 0) error = NotFoundText(url);
      if (error.empty()) error = Receive(request.request.Get(), window, display, target, content, bar);
    }
  }
  if (error.empty()) return Outcome::Done();
  Trace(DownloadTraceLine(::GetCurrentProcessId(), error));
  // The user asked for the end: a decision of theirs, not a failure.
  if (error == kAbortedText) return Outcome::Declined();
  return Outcome::Failed(error);
}

int32_t HTTP_GetFileSize(const std::string& url) {
  WarmUpUrl(url);
  InetHandle session(inet::Open(kProbeAgent));
  if (!session) return -1;
  SetInternetTimeouts(session.Get(), kProbeTimeoutMs);
  Request request;
  if (!OpenRequest(session.Get(), url, url, "", 0, kProbeTimeoutMs, request).empty()) return -1;
  // The length of an error page is not the file's size.
  const int32_t value = IsFileStatus(request.status, false)
                            ? static_cast<int32_t>(QueryContentLength(request.request.Get()))
                            : -1;
  Trace({"HTTP_GetFileSize=", std::to_string(value), "  ", url});
  return value;
}

Outcome InternetConnected() {
  DWORD flags = 0;
  if (inet::GetConnectedState(&flags)) return Outcome::Done();
  return Outcome::Failed(LastErrorText());
}

bool InternetConnectedQuiet() { return InternetConnected().done(); }
