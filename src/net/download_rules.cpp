// Pure rules of the HTTP download.
#include "net/download_rules.h"

#include <algorithm>

#include "net/error_page.h"
#include "util/string_ops.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string UrlWithScheme(std::string_view url) {
  // A scheme as RFC 3986 spells it, followed by "//": "localhost:8080/x"
  // names a host with a port, not a scheme "localhost".
  size_t i = 0;
  if (!url.empty() && IsAsciiLetter(url[0])) {
    i = 1;
    while (i < url.size() &&
           (IsAsciiLetter(url[i]) || IsAsciiDigit(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
      ++i;
    if (url.substr(i, 3) == "://") return std::string(url);
  }
  return Concat({"http://", url});
}

std::optional<UrlParts> SplitUrl(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = UpperCaseAscii(url.substr(0, scheme_end));
  if (scheme != "HTTP" && scheme != "HTTPS") return std::nullopt;
  UrlParts parts;
  parts.secure = scheme == "HTTPS";
  std::string_view rest = url.substr(scheme_end + 3);
  const size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view object = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  object = object.substr(0, object.find('#'));
  parts.object = object.empty() || object[0] != '/' ? Concat({"/", object}) : std::string(object);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user_info = authority.substr(0, at);
    const size_t colon = user_info.find(':');
    parts.user = std::string(user_info.substr(0, colon));
    if (colon != std::string_view::npos) parts.password = std::string(user_info.substr(colon + 1));
    authority = authority.substr(at + 1);
  }
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else {
    const size_t colon = authority.rfind(':');
    parts.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (parts.host.empty()) return std::nullopt;
  parts.port = parts.secure ? 443 : 80;
  if (!port.empty()) {
    uint32_t number = 0;
    for (const char c : port) {
      if (!IsAsciiDigit(c) || number > 65535) return std::nullopt;
      number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    if (number == 0 || number > 65535) return std::nullopt;
    parts.port = static_cast<uint16_t>(number);
  }
  return parts;
}

bool IsRedirectStatus(uint32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsFileStatus(uint32_t status, bool warm_up) { return status == 200 || (warm_up && status == 206); }

std::string ResolveRedirect(std::string_view base, std::string_view location) {
  const std::string target = Trim(location);
  if (target.empty()) return {};
  if (UrlWithScheme(target) == target) return target;  // an address of its own
  const size_t scheme_end = base.find("://");
  if (scheme_end == std::string_view::npos) return target;
  if (target.starts_with("//")) return std::string(base.substr(0, scheme_end + 1)) + target;
  const std::string_view address = base.substr(0, base.find('#'));
  const size_t path_start = address.find_first_of("/?", scheme_end + 3);
  const std::string origin(address.substr(0, path_start));
  if (target[0] == '/') return origin + target;
  std::string path = path_start == std::string_view::npos ? "" : std::string(address.substr(path_start));
  path = path.substr(0, path.find('?'));
  if (path.empty()) path = "/";
  if (target[0] == '?') return origin + path + target;
  return origin + path.substr(0, path.rfind('/') + 1) + target;
}

std::string DisplayName(std::string_view url) {
  const size_t last = url.find_last_of("/\\:");
  return std::string(last == std::string_view::npos ? url : url.substr(last + 1));
}

uint32_t ChunkSize(uint32_t size) { return std::clamp<uint32_t>(size / 10, 1, kReadBufferSize); }

int ProgressMaximum(uint32_t size, uint32_t chunk) {
  const uint64_t steps = (uint64_t{size} + chunk - 1) / std::max<uint32_t>(chunk, 1);
  return static_cast<int>(std::min<uint64_t>(steps + 1, 0x7FFFFFFF));
}

int ProgressStart(uint32_t received, uint32_t chunk) {
  const uint32_t step = std::max<uint32_t>(chunk, 1);
  const uint64_t done = (uint64_t{received} + step / 2) / step;
  return static_cast<int>(std::min<uint64_t>(done + 1, 0x7FFFFFFF));
}

uint32_t NextReadSize(uint32_t size, uint32_t received, uint32_t chunk, bool to_memory) {
  // Without a Content-Length the body may be endless: the 32-bit count of
  // received bytes is the bound (one less, so that it never wraps to a size
  // that looks complete).
  const uint32_t limit = to_memory ? std::min(size, kMaxContentBytes) : size;
  const uint32_t bound = limit == kUnknownSize ? kUnknownSize - 1 : limit;
  if (received >= bound) return 0;
  return std::min(chunk, bound - received);
}

std::string TemporaryPath(std::string_view target, uint32_t size, uint32_t stamp) {
  return Concat({target, ".", std::to_string(size + stamp)});  // unsigned: modulo 2^32
}

bool IsLeftoverName(std::string_view target_name, std::string_view found) {
  if (target_name.empty() || found.size() < target_name.size() + 2) return false;
  for (size_t i = 0; i < target_name.size(); ++i)
    if (LowerAscii(found[i]) != LowerAscii(target_name[i])) return false;
  return found[target_name.size()] == '.';
}

uint32_t PackedFileDate(const HttpDate& d) {
  if (d.year < 1980 || d.year > 2107 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > DaysInMonth(d.year, d.month) || d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 ||
      d.second < 0 || d.second > 59 || d.milliseconds < 0 || d.milliseconds > 999)
    return 0;
  const uint32_t date = static_cast<uint32_t>(((d.year - 1980) << 9) | (d.month << 5) | d.day);
  const uint32_t time = static_cast<uint32_t>((d.hour << 11) | (d.minute << 5) | (d.second / 2));
  return (date << 16) | time;
}

bool UseKilobytes(uint32_t size) { return size > 102400; }
bool UseMegabytes(uint32_t size) { return size > 10485760; }

std::string OpenErrorText(std::string_view url, std::string_view reason) {
  std::string text = Concat({"Unable to open Internet Connection: ", url});
  if (!reason.empty()) text += " (" + std::string(reason) + ")";
  return text;
}

std::string StatusErrorText(std::string_view url, uint32_t status, std::string_view status_text) {
  if (status == 404 || status == 410) return NotFoundPageMessage(url);
  // The server's words go into a message box: printable ASCII without the
  // characters of the tag language, and not too many of them.
  std::string shown;
  for (const char c : status_text) {
    if (shown.size() == 64) break;
    if (c >= 32 && c < 127 && c != '<' && c != '>') shown += c;
  }
  std::string text = Concat({"<B>HTTP ", std::to_string(status)});
  if (!Trim(shown).empty()) text += " " + Trim(shown);
  return Concat({text, "</B><P><P>URL:  ", url, ".<P><P>The server did not send the file."});
}

std::string InternetErrorReason(uint32_t code) {
  switch (code) {
    case 12002:  // ERROR_INTERNET_TIMEOUT
      return "the server did not answer in time";
    case 12007:  // ERROR_INTERNET_NAME_NOT_RESOLVED
      return "the server's name could not be resolved";
    case 12029:  // ERROR_INTERNET_CANNOT_CONNECT
      return "the connection to the server failed";
    case 12030:  // ERROR_INTERNET_CONNECTION_ABORTED
      return "the connection to the server was aborted";
    case 12031:  // ERROR_INTERNET_CONNECTION_RESET
      return "the server reset the connection";
    case 12037:  // ERROR_INTERNET_SEC_CERT_DATE_INVALID
      return "the server's certificate has expired or is not yet valid";
    case 12038:  // ERROR_INTERNET_SEC_CERT_CN_INVALID
      return "the server's certificate is made out to another name";
    case 12045:  // ERROR_INTERNET_INVALID_CA
      return "the server's certificate is not from a trusted authority";
    case 12055:  // ERROR_INTERNET_SEC_CERT_ERRORS
    case 12169:  // ERROR_INTERNET_SEC_INVALID_CERT
      return "the server's certificate is not valid";
    case 12170:  // ERROR_INTERNET_SEC_CERT_REVOKED
      return "the server's certificate has been revoked";
    case 12057:  // ERROR_INTERNET_SEC_CERT_REV_FAILED
      return "the server's certificate could not be checked for revocation";
    case 12157:  // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
      return "the secure connection to the server failed";
    default:
      return {};
  }
}

bool IsPassingNetworkError(uint32_t code) {
  switch (code) {
    case 12007:  // ERROR_INTERNET_NAME_NOT_RESOLVED
    case 12029:  // ERROR_INTERNET_CANNOT_CONNECT
    case 12030:  // ERROR_INTERNET_CONNECTION_ABORTED
    case 12031:  // ERROR_INTERNET_CONNECTION_RESET
    case 12152:  // ERROR_HTTP_INVALID_SERVER_RESPONSE
      return true;
    default:
      return false;
  }
}

std::string TimeoutReason(uint32_t milliseconds) {
  return Concat({"the server did not answer within ", std::to_string(milliseconds / 1000), " seconds"});
}

std::string NotFoundText(std::string_view url) { return Concat({url, " --- File Not Found !"}); }

std::string ReadErrorText(std::string_view display_name, std::string_view reason) {
  std::string text = Concat({display_name, " --- Error downloading file"});
  if (!reason.empty()) text += " (" + std::string(reason) + ")";
  return text;
}

std::string DownloadTraceLine(uint32_t process_id, std::string_view error) {
  return Concat({std::to_string(process_id), " HTTP_DownloadFile_Incremental: ", error});
}
