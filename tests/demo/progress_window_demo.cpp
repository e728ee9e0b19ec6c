// Shows the progress window as a setup shows it while extracting, for
// screenshots: progress_window_demo [CHARSET]. Closes itself after a minute.
#include <windows.h>

#include <cstdlib>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  MainWindowSettings settings;
  settings.class_name = "Dunvex progress window demo";
  settings.title = "Example Application Setup";
  settings.charset = argc > 1 ? std::atoi(argv[1]) : 0;
  MainWindow* window = nullptr;
  int ticks = 0;
  settings.on_timer = [&] {
    if (++ticks == 1) {
      window->SetProgressLabel("Extracting Files...", "Tahoma", settings.charset, 8);
      window->MainProgressCallback(0, 10, 0, 1);
      window->ShowBusyBar();
      window->Show(true);
    }
    window->MainProgressCallback(1, 0, 0, 0);
    if (ticks >= 60) ::PostMessageA(window->Handle(), WM_CLOSE, 0, 0);
  };
  MainWindow main_window(settings);
  window = &main_window;
  main_window.Run();
  return 0;
}
