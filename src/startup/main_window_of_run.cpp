// The main window of a role.
#include "startup/main_window_of_run.h"

#include "net/wininet_binding.h"
#include "package/file_info.h"
#include "package/run_context.h"
#include "ui/download_abort.h"

MainWindowSettings MainWindowOfRun(RunContext& run, const std::string& class_name) {
  const TGFileInfo& own = run.own;
  MainWindowSettings settings;
  settings.class_name = class_name;
  settings.title = own.LangString("s0", "Dunvex Installation Suite");
  settings.charset = own.Charset();
  settings.font_name = own.FontName();
  settings.font_size = own.FontSize();
  // Closing the window stops downloads and deletes the temporary folder; run is captured by
  // reference and must outlive the window.
  settings.on_destroy = [&run] {
    SetDownloadAbort(true);
    run.folders.DeleteTempFolder();
  };
  return settings;
}

void RunMainWindow(RunContext& run, const MainWindowSettings& settings) {
  MainWindow window(settings);
  // run.window points at this stack object only while Run() runs.
  run.window = &window;
  window.Run();
  run.window = nullptr;
  // Repeated after the loop, then the internet library is freed.
  SetDownloadAbort(true);
  FreeInternetLibrary();
}
