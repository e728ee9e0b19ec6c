// The on-demand WinINet binding. The stub's import table names only system
// libraries the loader protects; WinINet is not one of them.
#include "net/wininet_binding.h"

#include <array>
#include <cstring>

#include "util/system_library.h"

namespace {

// The name handed to LoadSystemLibrary, so the library is looked for in the system folder and not
// beside the program.
constexpr char kLibrary[] = "WinINet.dll";

// One module handle for all entry points; loaded again while it fails.
HMODULE& Library() {
  static HMODULE library = nullptr;
  return library;
}

// Indexes kNames and Addresses() alike, and kEntries, last, is their size, so a new entry point
// needs its name at the same position in kNames.
enum Entry {
  kConnectedState,
  kClose,
  kOpen,
  kConnect,
  kOpenRequest,
  kSendRequest,
  kQueryInfo,
  kRead,
  kSetOption,
  kLastResponse,
  kEntries
};

constexpr std::array<const char*, kEntries> kNames = {"InternetGetConnectedState",
                                                      "InternetCloseHandle",
                                                      "InternetOpenA",
                                                      "InternetConnectA",
                                                      "HttpOpenRequestA",
                                                      "HttpSendRequestA",
                                                      "HttpQueryInfoA",
                                                      "InternetReadFile",
                                                      "InternetSetOptionA",
                                                      "InternetGetLastResponseInfoA"};

// One cached address per Entry, null until bound; FreeLibrary clears them together with the module
// handle.
std::array<FARPROC, kEntries>& Addresses() {
  static std::array<FARPROC, kEntries> addresses{};
  return addresses;
}

// "LoadInternetFunction".
template <typename Function>
Function Bind(Entry entry) {
  // A null slot is looked up again on every call, so a library or entry point missing once is
  // tried anew next time; once found, an address is kept until FreeLibrary.
  FARPROC& address = Addresses()[entry];
  if (!address) {
    HMODULE& library = Library();
    if (!library) library = LoadSystemLibrary(kLibrary);
    if (library) address = ::GetProcAddress(library, kNames[entry]);
  }
  // FARPROC is turned into the typed pointer through a plain function pointer type; a null address
  // gives a null function.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

using ConnectedStateFn = BOOL(WINAPI*)(LPDWORD, DWORD);
using CloseFn = BOOL(WINAPI*)(HINTERNET);
using OpenFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD,
                                     DWORD_PTR);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD,
                                         DWORD_PTR);
using SendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
using QueryInfoFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using ReadFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using LastResponseFn = BOOL(WINAPI*)(LPDWORD, LPSTR, LPDWORD);

}  // namespace

namespace inet {

// Each wrapper returns the API's failure value, FALSE or null, when Bind finds nothing, so a
// missing library looks to callers like any failed call; the reserved argument is 0.
BOOL GetConnectedState(DWORD* flags) {
  const auto function = Bind<ConnectedStateFn>(kConnectedState);
  if (!function) return FALSE;
  return function(flags, 0);
}

BOOL CloseHandle(HINTERNET handle) {
  const auto function = Bind<CloseFn>(kClose);
  return function ? function(handle) : FALSE;
}

HINTERNET Open(const char* agent) {
  const auto function = Bind<OpenFn>(kOpen);
  // Proxy use is left to the system's configuration, with no proxy name or bypass list of its own.
  return function ? function(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0) : nullptr;
}

HINTERNET Connect(HINTERNET session, const std::string& host, uint16_t port, const std::string& user,
                  const std::string& password) {
  const auto function = Bind<ConnectFn>(kConnect);
  if (!function) return nullptr;
  // An empty user or password is passed as null rather than as an empty string.
  return function(session, host.c_str(), port, user.empty() ? nullptr : user.c_str(),
                  password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
}

HINTERNET OpenRequest(HINTERNET connection, const char* verb, const std::string& object, DWORD flags) {
  const auto function = Bind<OpenRequestFn>(kOpenRequest);
  return function ? function(connection, verb, object.c_str(), nullptr, nullptr, nullptr, flags, 0) : nullptr;
}

BOOL SendRequest(HINTERNET request, const std::string& headers) {
  const auto function = Bind<SendRequestFn>(kSendRequest);
  if (!function) return FALSE;
  // No extra headers are passed as null with length 0; otherwise their exact length is given.
  return function(request, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
                  nullptr, 0);
}

BOOL QueryInfo(HINTERNET request, DWORD info, void* buffer, DWORD* length) {
  const auto function = Bind<QueryInfoFn>(kQueryInfo);
  return function ? function(request, info, buffer, length, nullptr) : FALSE;
}

BOOL ReadFile(HINTERNET request, void* buffer, DWORD to_read, DWORD* read) {
  *read = 0;
  const auto function = Bind<ReadFn>(kRead);
  return function ? function(request, buffer, to_read, read) : FALSE;
}

BOOL SetOption(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
  const auto function = Bind<SetOptionFn>(kSetOption);
  return function ? function(handle, option, buffer, length) : FALSE;
}

std::string LastResponseText() {
  const auto function = Bind<LastResponseFn>(kLastResponse);
  if (!function) return "";
  // Zeroed so that strnlen finds an end even if nothing is written; `length` carries the buffer's
  // size in and the text's length out.
  char buffer[1024] = {};
  DWORD error = 0;
  DWORD length = sizeof buffer;
  if (!function(&error, buffer, &length)) return "";
  // The length reported may exceed the buffer when the text did not fit.
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

std::string ErrorText(DWORD code) {
  // Uses the module only if already loaded, since the text comes from the library's own message
  // table; nothing is loaded for this.
  HMODULE library = Library();
  if (!library) return "";
  char text[512] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, library,
                                        code, 0, text, sizeof text, nullptr);
  // FormatMessageA returns 0 on failure, which gives an empty string; the trailing line break and
  // spaces are then trimmed.
  std::string result(text, length);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
    result.pop_back();
  return result;
}

void FreeLibrary() {
  HMODULE& library = Library();
  // Handle and addresses are cleared together, so the next Bind loads the library again instead of
  // calling into an unloaded module.
  if (library) ::FreeLibrary(library);
  library = nullptr;
  Addresses() = {};
}

}  // namespace inet

// The same release, reachable without the inet namespace.
void FreeInternetLibrary() { inet::FreeLibrary(); }
