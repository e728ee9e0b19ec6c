// File names outside ASCII, under a system whose ANSI code page is the one
// the package's names are written in (German, 1252) and under one where it
// is not (Russian, 1251): CTest runs this program under LANG=de_DE.UTF-8 and
// under LANG=ru_RU.UTF-8. A package that tells its code page gets its names
// exactly; an older one that does not is read as the ANSI functions read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "box_driver.h"
#include "package/extract_package_win32.h"
#include "package_fixture.h"
#include "package_writer.h"
#include "programs.h"
#include "project.h"
#include "util/code_page_text.h"
#include "util/files.h"
#include "wine_paths.h"

namespace fs = std::filesystem;

namespace {

// The ANSI code page the run's locale stands for; 0 for another locale.
UINT LocaleCodePage() {
  const char* lang = std::getenv("LC_ALL");
  if (!lang || !*lang) lang = std::getenv("LANG");
  const std::string locale = lang ? lang : "";
  if (locale.rfind("ru_RU", 0) == 0) return 1251;
  if (locale.rfind("de_DE", 0) == 0) return 1252;
  return 0;
}

// "Größe.txt" in UTF-16, in UTF-8 and in Windows-1252.
const std::wstring kWideName = L"Gr\u00F6\u00DFe.txt";
const std::string kUtf8Name =
    "Gr\xC3\xB6\xC3\x9F"
    "e.txt";
const std::string kName1252 =
    "Gr\xF6\xDF"
    "e.txt";

class EntryNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const UINT expected = LocaleCodePage();
    if (expected == 0) GTEST_SKIP() << "run under LANG=de_DE.UTF-8 or LANG=ru_RU.UTF-8";
    if (::GetACP() != expected)
      GTEST_SKIP() << "the system code page is " << ::GetACP() << ", not " << expected
                   << ": the locale is not installed on this machine (localedef -i ru_RU -f UTF-8 "
                      "ru_RU.UTF-8; scripts/setup.sh makes it)";
    root_ = fs::temp_directory_path() / ("dunvex-names-" + std::to_string(expected) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "files");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

// The same bytes and other names in packages of several code pages, as the
// files arrive on disk.
TEST_F(EntryNames, ExtractedNamesArriveAsThePackageMeansThem) {
  const std::u16string read_as_ansi = *WideFromCodePage(kName1252, 0);
  const std::wstring as_ansi_reads(read_as_ansi.begin(), read_as_ansi.end());
  const struct {
    uint16_t code_page;
    std::string name;
    std::wstring arrives;  // empty: refused
  } cases[] = {
      {1252, kName1252, kWideName},
      {1251, "\xE4\xE0\xED\xED\xFB\xE5.txt", L"\u0434\u0430\u043D\u043D\u044B\u0435.txt"},
      // An older package: as today, the system's ANSI code page decides.
      {0, kName1252, as_ansi_reads},
      // A lead byte without its second byte is no name in code page 932.
      {932, "a\x82.txt", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    const fixture::Bytes file = fixture::StoredEntriesPackage({{c.name, "content"}}, c.code_page);
    const fs::path package = root_ / "names.exe";
    std::ofstream(package, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const fs::path out = root_ / ("out" + std::to_string(c.code_page));
    ExtractPackageInput input;
    input.part1_path = package.string();
    input.target_folder = out.string();
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    const auto result = ExtractPackage(input);
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().wstring());
    if (c.arrives.empty()) {
      EXPECT_EQ(result.write_errors, 1);
      EXPECT_TRUE(names.empty());
    } else {
      EXPECT_EQ(result.write_errors, 0);
      EXPECT_TRUE(names == std::vector<std::wstring>{c.arrives}) << names.size();
      EXPECT_EQ(fixture::ReadAll(out / c.arrives), "content");
    }
  }
}

// A setup file made by the builder (names in Windows-1252, as the project
// says by default) installs "Größe.txt" under that name on either system.
TEST_F(EntryNames, SetupDeliversGroesseTxt) {
  const std::string bin = fixture::BuildDir() + "\\bin";
  fs::copy_file(bin + "\\test_engine\\Engine.exe", root_ / "files" / "Engine.exe");
  std::ofstream(root_ / "files" / kWideName, std::ios::binary) << "umlauts";
  const fs::path report = root_ / "engine-report.txt";
  ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", report.string().c_str());
  pack::BuildRequest request;
  request.stub_path = bin + "\\DunvexStub.exe";
  request.files_folder = (root_ / "files").string();
  request.output_path = (root_ / "setup.exe").string();
  const auto built = pack::BuildPackage(request);
  ASSERT_TRUE(built) << (built ? "" : built.error().message);
  const pack::BuildResult result = built ? *built : pack::BuildResult{};
  fixture::Program setup(request.output_path, "/hide");
  const long code = setup.Wait();
  ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", nullptr);
  EXPECT_EQ(code, 0);
  // The engine lists the files beside it in UTF-8.
  const std::string reported = fixture::ReadAll(report);
  EXPECT_NE(reported.find("files=|Engine.exe|" + kUtf8Name + "|"), std::string::npos) << reported;
  // The run's folder is gone, with the file the ANSI functions cannot name.
  const size_t start = reported.find("line=") + 5;
  const fs::path folder = reported.substr(start, reported.find("\\Engine.exe", start) - start);
  EXPECT_FALSE(fs::exists(folder)) << folder;
}

// A project's title typed in UTF-8 is converted to its section's Charset
// code page by the builder, and shows as typed in the setup's window on a
// system of that code page: Cyrillic (Charset 204) under the Russian
// locale, Western European (Charset 0) under the German one.
TEST_F(EntryNames, ConvertedTitlesShowAsTyped) {
  const bool russian = ::GetACP() == 1251;
  const std::string charset = russian ? "204" : "0";
  // "Установка Примера" and "Größe – Café Setup" in UTF-8.
  const std::string typed = russian ? "\xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0 "
                                      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80\xD0\xB0"
                                    : "Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 Caf\xC3\xA9 Setup";
  const std::wstring shown = russian ? L"\u0423\u0441\u0442\u0430\u043D\u043E\u0432\u043A\u0430 "
                                       L"\u041F\u0440\u0438\u043C\u0435\u0440\u0430"
                                     : L"Gr\u00F6\u00DFe \u2013 Caf\u00E9 Setup";
  auto project = pack::ParseProject("[package]\nengine = Engine.exe\nengine_arguments = /Sleep=3000\n"
                                    "[language Any]\nCharset = " + charset + "\ns0 = " + typed + "\n");
  ASSERT_TRUE(project) << project.error().message;
  const std::string bin = fixture::BuildDir() + "\\bin";
  fs::copy_file(bin + "\\test_engine\\Engine.exe", root_ / "files" / "Engine.exe");
  pack::BuildRequest request;
  request.stub_path = bin + "\\DunvexStub.exe";
  request.files_folder = (root_ / "files").string();
  request.output_path = (root_ / ("title-" + std::to_string(::GetCurrentProcessId()) + ".exe")).string();
  request.project = *project;
  const auto built = pack::BuildPackage(request);
  ASSERT_TRUE(built) << (built ? "" : built.error().message);

  // The setup's main window is of the class named by its own path.
  fixture::Program setup(request.output_path, "");
  HWND window = nullptr;
  fixture::WaitFor([&] { return (window = ::FindWindowA(request.output_path.c_str(), nullptr)) != nullptr; }, 30000);
  ASSERT_NE(window, nullptr) << "no setup window; the setup ended with " << setup.Wait(0);
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  EXPECT_EQ(std::wstring(title), shown);
  EXPECT_EQ(setup.Wait(), 0);
}

}  // namespace
