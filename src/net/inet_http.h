// HTTP downloads over WinINet on the GUI thread: a connectivity test, a size
// query and the incremental download into a file (or into memory) with
// progress, abort and failures reported as text. A download into a file
// continues what an earlier attempt kept (kept_download.h). Window messages
// keep being dispatched between chunks, so window procedures run inside a
// download.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "net/download_attempts.h"
#include "util/outcome.h"

class TProgBar;

// Downloads `url` into `target` through a partial file target.N that is
// renamed to `target` once it holds the announced size; without a target the
// body (at most kMaxContentBytes) goes to `content`. What an earlier attempt
// kept of the same address is continued: the rest is asked for if the
// server still has the same version, and a server that ignores the range or
// has another version sends the whole file, which starts over. `window`,
// when above 10, is shown; `bar`, when given, is started (with the kept part
// done) and stepped once per chunk. Ends after the current chunk when the
// download abort flag is set (or the bar is cancelled): declined, and what
// arrived is kept. A failure carries the error text and is also traced;
// `report`, when given, tells whether the transfer broke off on the way and
// what was taken over.
Outcome HTTP_DownloadFile_Incremental(HWND window, const std::string& url, const std::string& target,
                                      std::string& content, TProgBar* bar, DownloadReport* report = nullptr);

// The size of the file at `url` (opened as given) without its body: from a
// HEAD request, else from the Content-Range of a one-byte range request. A
// server that gives neither sends the whole file for that request: its
// Content-Length is the size, and the body is kept as the partial file of
// `keep_as`, when given, which the download into `keep_as` then takes
// without a second transfer if the server confirms it is unchanged. -1 when
// the URL does not open, the server says the file is not there, or no size
// is told.
int32_t HTTP_GetFileSize(const std::string& url, const std::string& keep_as = "");

// Done when the system reports an Internet connection; otherwise failed with
// the system's reason.
Outcome InternetConnected();
bool InternetConnectedQuiet();
