// The download abort flag: process-wide state of this module, because a close
// request from any window must reach whichever download runs. One GUI thread
// sets and reads it, also from window procedures re-entered during a
// download.
#include "ui/download_abort.h"

#include "util/agent_log.h"

namespace {
bool g_download_abort = false;
}

void SetDownloadAbort(bool abort) { g_download_abort = abort; }
bool DownloadAbortRequested() { return g_download_abort; }

bool CloseMainWindow() {
  WriteAgentLog(".. CloseMainWindow() - Start");
  const bool close = DownloadAbortRequested();
  if (!close) SetDownloadAbort(true);
  WriteAgentLog(".. CloseMainWindow() - End");
  return close;
}
