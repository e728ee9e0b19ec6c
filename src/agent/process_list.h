// The running processes as the process status functions (PSAPI) list them.
// PSAPI is bound from the system folder on first use and stays loaded; when
// it cannot be bound, no process is listed and none is found.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "agent/process_match.h"

// The ids of the running processes in the system's order; empty when they
// cannot be listed.
std::vector<DWORD> ProcessIds();

// The executable of process `id`; no names when it cannot be opened (for
// lack of rights) or its names are longer than the search reads.
ProcessImage ProcessImageOf(DWORD id);

// The short (8.3) form of `path`; empty when it cannot be had.
std::string ShortPathOf(const std::string& path);

// The process whose executable matches `path` (see ProcessPathMatch),
// walking the list from its end: of several matching processes, the one
// listed last. 0 for none.
DWORD FindProcessId(std::string_view path, bool full_path_only);
