// The process-wide request to stop a running download, and the main
// window's close policy built on it. Closing the main window sets the
// request first; a running download ends at its next chunk.
#pragma once

void SetDownloadAbort(bool abort);
bool DownloadAbortRequested();

// The main window's answer to a close request: a first request only asks a
// running download to stop (false: the window stays); a later one lets the
// window close (true).
bool CloseMainWindow();
