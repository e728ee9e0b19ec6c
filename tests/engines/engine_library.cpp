// The library NeedsLibrary.exe imports; never carried beside it.
__declspec(dllexport) int EngineLibraryValue() { return 0; }
