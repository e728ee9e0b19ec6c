// Where the stub may load libraries from. Setup files are usually started
// elevated from a download folder, where anyone could have put a library
// with the name of a system one; the stub therefore looks for libraries in
// the system folder only.
#pragma once

// Limits the library search of this process to the system folder and
// removes the current folder from it. Runs first thing at start-up.
void RestrictLibrarySearch();

// Runs right after RestrictLibrarySearch: loads the system libraries that
// user32, the common controls and the shell pull in by name later
// ("uxtheme.dll", "dwmapi.dll", "version.dll", "cryptbase.dll" and the like)
// and those the windows need ("shell32.dll", "USP10.dll", "MSLS31.dll",
// "RICHED32.DLL"), each by its full system path and without the system's box
// for a missing file; they stay loaded, so a later load by name finds them.
// (The image's load configuration cannot ask for the same: GNU ld 2.40 does
// not fill in that directory.)
void PreloadSystemLibraries();
