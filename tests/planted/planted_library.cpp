// A stand-in library that tests put beside programs under the names of
// system libraries, as an attacker would leave a DLL beside a downloaded
// setup file. Loading it leaves a marker file beside it (its own path +
// ".loaded"), which the tests look for; its marker export shows the same to
// a test that holds the module.
#include <windows.h>

extern "C" __declspec(dllexport) int PlantedLibraryMarker() { return 1; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char path[MAX_PATH + 16] = {};
    const DWORD length = ::GetModuleFileNameA(instance, path, MAX_PATH);
    ::lstrcpyA(path + length, ".loaded");
    HANDLE marker =
        ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
  }
  return TRUE;
}
