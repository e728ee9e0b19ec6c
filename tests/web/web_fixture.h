// What the download and web-setup tests share: the private nginx started by
// nginx-env.sh (ports, document root, logs, the request to stop its slow
// twin), started programs and polling.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs.h"
#include "wine_paths.h"

namespace web {

namespace fs = std::filesystem;
using fixture::Program;
using fixture::ReadAll;
using fixture::TraceCapture;
using fixture::WaitFor;

inline void WriteAll(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// The state folder of nginx-env.sh as Windows programs see it.
inline fs::path NginxState() {
  const char* dir = std::getenv("DUNVEX_BUILD_DIR");
  return fixture::WindowsPath(std::string(dir ? dir : "/") + "/nginx-web");
}
inline fs::path DocumentRoot() { return NginxState() / "root"; }
inline std::string Port(const char* server = "main") {
  std::string port = ReadAll(NginxState() / (std::string(server) + "-port"));
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  return port;
}
// "http://127.0.0.1:PORT" + path.
inline std::string Url(const std::string& path, const char* server = "main") {
  return "http://127.0.0.1:" + Port(server) + path;
}
inline std::string AccessLog(const char* server = "main") {
  return ReadAll(NginxState() / (std::string(server) + "-access.log"));
}
// Stops a slow server through the fixture's watcher; true once it is down.
inline bool StopDoomedServer(const std::string& server = "doomed") {
  WriteAll(NginxState() / ("stop-" + server), "");
  return WaitFor([&] { return fs::exists(NginxState() / (server + "-stopped")); }, 15000);
}

// One line of a server's access log: the request and what was sent for it.
struct LoggedRequest {
  std::string method;  // GET, HEAD
  std::string path;
  int status = 0;
  uint64_t bytes = 0;  // of the body, as the server sent them
  std::string agent;
};

// The requests of an access log text whose path contains `part`, in order.
inline std::vector<LoggedRequest> LoggedRequests(const std::string& log, const std::string& part) {
  std::vector<LoggedRequest> found;
  for (size_t start = 0, end; start < log.size(); start = end + 1) {
    end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    // ... "METHOD PATH HTTP/1.1" STATUS BYTES "REFERER" "AGENT" TIME
    const size_t request = line.find('"');
    const size_t request_end = line.find('"', request + 1);
    if (request == std::string::npos || request_end == std::string::npos) continue;
    std::istringstream words(line.substr(request + 1, request_end - request - 1));
    LoggedRequest logged;
    words >> logged.method >> logged.path;
    if (logged.path.find(part) == std::string::npos) continue;
    std::istringstream figures(line.substr(request_end + 1));
    figures >> logged.status >> logged.bytes;
    const size_t agent_end = line.rfind('"');
    const size_t agent_start = line.rfind('"', agent_end - 1);
    logged.agent = line.substr(agent_start + 1, agent_end - agent_start - 1);
    found.push_back(logged);
  }
  return found;
}

// The body bytes a server sent for requests whose path contains `part`.
inline uint64_t BytesSent(const std::string& log, const std::string& part) {
  uint64_t bytes = 0;
  for (const LoggedRequest& request : LoggedRequests(log, part)) bytes += request.bytes;
  return bytes;
}

// Breaks off the transfer of `served` that nginx is sending, as a network
// that drops would, with the server going on: the file is emptied, which
// nginx notices at its next send (it closes the connection and logs the
// request with what it sent), then gets `bytes` and the date `modified`
// (the file as it was, or another version). True once the server logged the
// cut request (a GET of `path_part` with fewer than `size` bytes).
inline bool CutTransfer(const fs::path& served, const char* server, const std::string& path_part,
                        uint64_t size, const std::string& bytes, FILETIME modified) {
  const size_t log_before = AccessLog(server).size();
  {
    HANDLE file = ::CreateFileA(served.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::SetEndOfFile(file);
    ::CloseHandle(file);
  }
  const bool cut = WaitFor(
      [&] {
        for (const LoggedRequest& request : LoggedRequests(AccessLog(server).substr(log_before), path_part))
          if (request.method == "GET" && request.bytes < size) return true;
        return false;
      },
      15000);
  WriteAll(served, bytes);
  HANDLE file = ::CreateFileA(served.string().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ::SetFileTime(file, nullptr, nullptr, &modified);
  ::CloseHandle(file);
  return cut;
}

// A file's last-write time.
inline FILETIME ModifiedTime(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ::GetFileAttributesExA(path.string().c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace web
