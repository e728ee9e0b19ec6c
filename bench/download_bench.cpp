// Download benchmark, the stub's side: the stub's own download code fetches a
// URL into a file, without progress ("plain"), stepping a progress object
// that shows nothing ("steps"), or stepping the bars of a shown main window
// as the web setup does ("window"), and prints the rate.
//   download_bench.exe URL TARGET plain|steps|window
#include <windows.h>

#include <cstdio>
#include <string>

#include "net/inet_http.h"
#include "ui/download_abort.h"
#include "ui/main_window.h"
#include "ui/progress_bar.h"
#include "util/system_text.h"

namespace {

// Downloads once; MB/s, or -1 on failure.
double Measure(const std::string& url, const std::string& target, TProgBar* bar) {
  ::DeleteFileA(target.c_str());
  SetDownloadAbort(false);
  std::string content;
  const int64_t start = MsClock();
  const std::string error = HTTP_DownloadFile_Incremental(nullptr, url, target, content, bar).text();
  const int64_t elapsed = MsClock() - start;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!error.empty() || !::GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data)) {
    std::fprintf(stderr, "download failed: %s\n", error.c_str());
    return -1;
  }
  const double bytes = double(uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
  ::DeleteFileA(target.c_str());
  return bytes / 1e6 / (double(elapsed > 0 ? elapsed : 1) / 1000);
}

// The download inside the first tick of a shown main window, as the web
// setup runs it.
double MeasureInWindow(const std::string& url, const std::string& target) {
  double rate = -1;
  MainWindowSettings settings;
  settings.class_name = "DunvexDownloadBench";
  settings.title = "Download benchmark";
  MainWindow* shown = nullptr;
  settings.on_timer = [&] {
    shown->KillTimer();
    shown->Show(true);
    shown->SetProgressLabel("Downloading File...", "Tahoma", 0, 8);
    rate = Measure(url, target, &shown->Progress());
    shown->DestroyMainWindow();
  };
  MainWindow window(std::move(settings));
  shown = &window;
  window.Run();
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[3] : "";
  if (mode != "plain" && mode != "steps" && mode != "window") {
    std::fprintf(stderr, "usage: download_bench URL TARGET plain|steps|window\n");
    return 2;
  }
  TProgBar bar([](int, int, int, int, int, const std::string&) {});
  const double rate = mode == "window" ? MeasureInWindow(argv[1], argv[2])
                                       : Measure(argv[1], argv[2], mode == "steps" ? &bar : nullptr);
  if (rate < 0) return 1;
  std::printf("stub download (%s): %.1f MB/s\n", mode.c_str(), rate);
  return 0;
}
