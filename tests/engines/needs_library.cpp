// A setup engine that imports a library the setup does not carry, as an
// engine built against shared runtime libraries does: Windows refuses to
// start it before its first instruction.
#include <windows.h>

__declspec(dllimport) int EngineLibraryValue();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return EngineLibraryValue(); }
