// The WinINet download. Decisions live in download_rules; this file only
// talks to the system.
#include "net/inet_http.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "net/bytes_rate.h"
#include "net/download_rules.h"
#include "net/kept_download.h"
#include "net/resume_rules.h"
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
// The warm-up and the size query ask with HEAD: WinINet reads an unread
// body to its end before the handle closes (Wine does, for a whole setup
// file), and a server that ignores ranges would send the whole file for a
// GET of one byte.
constexpr char kHead[] = "HEAD";
constexpr char kGet[] = "GET";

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

// Why a step of a download failed; empty text when it did not.
struct Failure {
  std::string text;
  // The connection failed or broke off on the way: another attempt may get
  // through (DownloadReport::broken).
  bool passing = false;
};

// Why a network call failed: a call that lasted its time-out ended by it;
// else the reason the user can act on, WinINet's own text, the system's, or
// the server's last words.
Failure NetworkFailure(DWORD error, DWORD elapsed, DWORD timeout) {
  // The clock's ticks are coarser than the system's wait. A time-out is
  // not tried again: the user has waited as long as a step may take.
  if (elapsed + kClockSlackMs >= timeout) return {TimeoutReason(timeout), false};
  Failure failure{InternetErrorReason(error), IsPassingNetworkError(error)};
  std::string& reason = failure.text;
  if (reason.empty()) reason = inet::ErrorText(error);
  if (reason.empty()) reason = inet::LastResponseText();
  if (reason.empty()) {
    ::SetLastError(error);
    reason = LastErrorText();
  }
  return failure;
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

// How one request is made: its verb, extra headers, flags and time-out.
struct RequestForm {
  const char* verb = kGet;
  std::string headers;
  DWORD flags = 0;
  DWORD timeout = kProbeTimeoutMs;
};
// The warm-up's and the size query's request.
const RequestForm kProbe{kHead, "", 0, kProbeTimeoutMs};

// Sends one request for the address; no failure when an answer came.
Failure Send(HINTERNET session, const UrlParts& url, const RequestForm& form, Request& out) {
  out.request.Close();
  out.connection.Reset(inet::Connect(session, url.host, url.port, url.user, url.password));
  if (!out.connection) return NetworkFailure(::GetLastError(), 0, form.timeout);
  // Redirects are followed by the caller, which counts them.
  const DWORD request_flags =
      form.flags | INTERNET_FLAG_NO_AUTO_REDIRECT | (url.secure ? INTERNET_FLAG_SECURE : 0);
  out.request.Reset(inet::OpenRequest(out.connection.Get(), form.verb, url.object, request_flags));
  if (!out.request) return NetworkFailure(::GetLastError(), 0, form.timeout);
  SetInternetTimeouts(out.request.Get(), form.timeout);
  const DWORD started = ::GetTickCount();
  if (!inet::SendRequest(out.request.Get(), form.headers)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_INTERNET_SEC_CERT_REV_FAILED)
      error = UnderlyingCertificateError(out.request.Get(), form.headers);
    return NetworkFailure(error, ::GetTickCount() - started, form.timeout);
  }
  out.status = QueryStatus(out.request.Get());
  out.status_text = QueryText(out.request.Get(), HTTP_QUERY_STATUS_TEXT);
  return {};
}

// Opens `address` over the session, following at most kMaxRedirects
// redirects; the failure's text names `shown_url`.
Failure OpenRequest(HINTERNET session, const std::string& address, const std::string& shown_url,
                    const RequestForm& form, Request& out) {
  std::string current = address;
  for (int redirects = 0;; ++redirects) {
    const std::optional<UrlParts> url = SplitUrl(current);
    if (!url) return {OpenErrorText(shown_url, Concat({"not an http or https address: ", current}))};
    if (Failure failure = Send(session, *url, form, out); !failure.text.empty()) {
      failure.text = OpenErrorText(shown_url, failure.text);
      return failure;
    }
    if (!IsRedirectStatus(out.status)) return {};
    if (redirects == kMaxRedirects)
      return {OpenErrorText(shown_url, Concat({"more than ", std::to_string(kMaxRedirects), " redirects"}))};
    current = ResolveRedirect(current, QueryText(out.request.Get(), HTTP_QUERY_LOCATION));
    if (current.empty()) return {OpenErrorText(shown_url, "a redirect without an address")};
    TraceStep({" HTTP redirect ", std::to_string(out.status), " to ", current});
  }
}

// Some servers answer the first request of a connection slowly or not at all
// (dial-up, proxies waking up); one request that is thrown away gets that
// over with before the real one. Its answer and its failures do not matter.
// It asks with HEAD, so that no server sends a body for it.
void WarmUpUrl(const std::string& url) {
  InetHandle session(inet::Open(kProbeAgent));
  if (!session) return;
  SetInternetTimeouts(session.Get(), kProbeTimeoutMs);
  Request request;
  (void)OpenRequest(session.Get(), url, url, kProbe, request);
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

// Size on disk; 0 when the file does not exist.
uint64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

struct Body {
  Failure failure;
  bool ended = false;  // the server said the body is over: every byte is here
};

// The read loop of one opened request, into `file` when there is one (open
// at its end, `received` bytes in it), else into `content`.
Body ReadBody(HINTERNET request, const std::string& display, uint32_t size, uint32_t received,
              FileWriter* file, std::string& content, TProgBar* bar) {
  const uint32_t chunk = ChunkSize(size);
  // The bytes kept from earlier attempts show as done.
  if (bar) bar->Start(ProgressStart(received, chunk), ProgressMaximum(size, chunk));
  TBytesRate meter(UseKilobytes(size), UseMegabytes(size));
  if (bar) bar->Caption(display);

  // Filled chunk by chunk, written when the next chunk would not fit.
  std::vector<char> buffer(std::max<size_t>(kWriteBufferSize, kReadBufferSize));
  size_t filled = 0;
  const auto flush = [&] {
    const bool ok = filled == 0 || file->Append(buffer.data(), filled);
    filled = 0;
    return ok;
  };
  Body body;
  std::string& error = body.failure.text;
  if (file && !file->IsOpen()) error = ReadErrorText(display, LastErrorText());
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
    const uint32_t wanted = NextReadSize(size, received, chunk, file == nullptr);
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
      // A read that fails in the middle is the connection's, and worth
      // another attempt unless it waited out its time.
      const DWORD code = ::GetLastError();
      const DWORD elapsed = ::GetTickCount() - started;
      body.failure = NetworkFailure(code, elapsed, kTimeoutMs);
      body.failure.text = ReadErrorText(display, body.failure.text);
      body.failure.passing = elapsed + kClockSlackMs < kTimeoutMs && code != ERROR_INTERNET_TIMEOUT;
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
      if (size != kUnknownSize && received < size) {
        error = ReadErrorText(display, Concat({"the connection closed after ", std::to_string(received),
                                               " of ", std::to_string(size), " bytes"}));
        body.failure.passing = true;
      } else {
        body.ended = true;
      }
      break;
    }
  }
  if (file) {
    // What arrived stays for a later attempt, also after a failure.
    if (!flush() && error.empty()) error = ReadErrorText(display, LastErrorText());
    file->Close();
  }
  return body;
}

// Where one answer's body goes and what is done with it.
struct Receiving {
  HWND window = nullptr;
  std::string url, display, target;
  TProgBar* bar = nullptr;
  // The complete file stays as its partial file, with its record, for the
  // download that follows to take (the size query's read of a whole file).
  bool keep_partial = false;
};

// The complete partial file takes the target's place.
Failure TakeComplete(const Receiving& to, const std::string& partial) {
  if (!TakePartialFile(partial, to.target)) return {ReadErrorText(to.display, LastErrorText())};
  return {};
}

// Reads an opened request into the target (through its partial file,
// continuing `kept` when given) or into `content`.
Failure Receive(HINTERNET request, const Receiving& to, KeptDownload* kept, const ResumePlan& plan,
                std::string& content) {
  uint32_t size = QueryContentLength(request);
  uint32_t received = 0;
  std::string partial;
  FileWriter started;
  FileWriter* file = nullptr;
  if (kept) {
    size = plan.total;
    received = plan.offset;
    partial = kept->partial;
    file = &kept->file;
    TraceStep({" HTTP resume at ", std::to_string(received), " of ", std::to_string(size), "  ", to.url});
  } else if (!to.target.empty()) {
    ResumeRecord record;
    record.url = to.url;
    record.total = size;
    record.stamp = QueryLastModified(request);
    record.validator =
        ValidatorOf(QueryText(request, HTTP_QUERY_ETAG), QueryText(request, HTTP_QUERY_LAST_MODIFIED));
    partial = TemporaryPath(to.target, size, record.stamp);
    started = StartPartialFile(to.target, partial, record);
    file = &started;
  }
  if (reinterpret_cast<uintptr_t>(to.window) > 10) ::ShowWindow(to.window, SW_SHOW);
  const Body body = ReadBody(request, to.display, size, received, file, content, to.bar);
  if (DownloadAbortRequested()) return {kAbortedText};
  if (!body.failure.text.empty()) return body.failure;
  if (partial.empty() || !body.ended || to.keep_partial) return {};
  if (size != kUnknownSize && FileSizeOf(partial) != size) {
    // Kept bytes that do not add up are no base for another attempt.
    DeleteLeftovers(to.target);
    return {ReadErrorText(to.display, "the file on disk is not the size announced"), true};
  }
  return TakeComplete(to, partial);
}

// What the answer to a download's request means, with what was kept; fills
// `report` with the bytes taken over.
Failure Answer(Request& request, const ResumePlan& plan, KeptDownload& kept, const Receiving& to,
               std::string& content, DownloadReport& report) {
  HINTERNET handle = request.request.Get();
  const uint32_t length = QueryContentLength(handle);
  const ResumeVerdict verdict =
      JudgeResumeAnswer(plan, request.status, QueryText(handle, HTTP_QUERY_CONTENT_RANGE), length);
  if (verdict != ResumeVerdict::kAppend) kept.file.Close();
  switch (verdict) {
    case ResumeVerdict::kNotFile:
      return {StatusErrorText(to.url, request.status, request.status_text)};
    case ResumeVerdict::kDiscard:
      DeleteLeftovers(to.target);
      return {ReadErrorText(to.display, "the answer to the request for the rest did not fit what was kept"),
              true};
    case ResumeVerdict::kTakeKept: {
      TraceStep({" HTTP unchanged, kept whole  ", to.url});
      // Every byte was here already: the bar shows it done.
      const int steps = ProgressMaximum(plan.total, ChunkSize(plan.total));
      if (to.bar) to.bar->Start(steps, steps);
      report.resumed_from = plan.offset;
      return TakeComplete(to, kept.partial);
    }
    case ResumeVerdict::kAppend:
      report.resumed_from = plan.offset;
      return Receive(handle, to, &kept, plan, content);
    case ResumeVerdict::kWhole:
      break;
  }
  if (length == 0) return {NotFoundText(to.url)};
  return Receive(handle, to, nullptr, plan, content);
}

// The whole size from one byte asked for with a range. A server that
// ignores the range sends the whole file: its length is the size, and the
// body, on its way anyway, becomes `keep_as`'s download when there is one.
int32_t RangedSizeRead(HINTERNET session, const std::string& url, const std::string& keep_as) {
  Request request;
  if (!OpenRequest(session, url, url, {kGet, kFirstByteOnly, 0, kTimeoutMs}, request).text.empty()) return -1;
  HINTERNET handle = request.request.Get();
  if (request.status == 206) {
    const std::optional<ContentRange> range = ParseContentRange(QueryText(handle, HTTP_QUERY_CONTENT_RANGE));
    return range ? static_cast<int32_t>(range->complete) : -1;
  }
  const uint32_t length = QueryContentLength(handle);
  if (request.status != 200 || length == kUnknownSize) return -1;
  if (!keep_as.empty() && length > 0) {
    Receiving to;
    to.url = url;
    to.display = DisplayName(url);
    to.target = keep_as;
    to.keep_partial = true;
    std::string ignored;
    (void)Receive(handle, to, nullptr, {}, ignored);
  }
  return static_cast<int32_t>(length);
}

}  // namespace

Outcome HTTP_DownloadFile_Incremental(HWND window, const std::string& url, const std::string& target,
                                      std::string& content, TProgBar* bar, DownloadReport* report) {
  DownloadReport unused;
  DownloadReport& out = report ? *report : unused;
  out = {};
  Receiving to;
  to.window = window;
  to.url = url;
  to.display = DisplayName(url);
  to.target = target;
  to.bar = bar;
  Failure failure;
  content.clear();
  WarmUpUrl(url);
  {
    // What earlier attempts kept, and so what to ask for.
    KeptDownload kept = target.empty() ? KeptDownload() : FindKeptDownload(target);
    const ResumePlan plan = PlanResume(kept.record, url, kept.size);
    InetHandle session(inet::Open(kDownloadAgent));
    if (!session) {
      failure.text = kInitErrorText;
    } else {
      SetInternetTimeouts(session.Get(), kTimeoutMs);
      Request request;
      failure = OpenRequest(session.Get(), UrlWithScheme(url), url,
                            {kGet, plan.headers, INTERNET_FLAG_RELOAD, kTimeoutMs}, request);
      if (failure.text.empty()) failure = Answer(request, plan, kept, to, content, out);
    }
  }
  if (failure.text.empty()) return Outcome::Done();
  Trace(DownloadTraceLine(::GetCurrentProcessId(), failure.text));
  // The user asked for the end: a decision of theirs, not a failure.
  if (failure.text == kAbortedText) return Outcome::Declined();
  out.broken = failure.passing;
  return Outcome::Failed(failure.text);
}

int32_t HTTP_GetFileSize(const std::string& url, const std::string& keep_as) {
  WarmUpUrl(url);
  InetHandle session(inet::Open(kProbeAgent));
  if (!session) return -1;
  SetInternetTimeouts(session.Get(), kProbeTimeoutMs);
  int32_t value = -1;
  Request request;
  // HEAD first: the size without the body. The length of an error page is
  // not the file's size.
  if (OpenRequest(session.Get(), url, url, kProbe, request).text.empty()) {
    const uint32_t length = QueryContentLength(request.request.Get());
    if (HeadTellsSize(request.status, length))
      value = static_cast<int32_t>(length);
    else if (WorthARangedSizeRead(request.status))
      value = RangedSizeRead(session.Get(), url, keep_as);
  }
  Trace({"HTTP_GetFileSize=", std::to_string(value), "  ", url});
  return value;
}

Outcome InternetConnected() {
  DWORD flags = 0;
  if (inet::GetConnectedState(&flags)) return Outcome::Done();
  return Outcome::Failed(LastErrorText());
}

bool InternetConnectedQuiet() { return InternetConnected().done(); }
