// A setup file branded with the publisher's icon and version information:
// read back under Wine through the resource and version functions Windows
// programs (Explorer among them) use, and run to its end.
#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "icon_file.h"
#include "image_fixture.h"
#include "package_writer.h"
#include "programs.h"
#include "wine_paths.h"

namespace fs = std::filesystem;

namespace {

// The build's bin folder, from which the stub, the test engine and (via the request below) the
// builder's input are taken.
std::string BinDir() { return fixture::BuildDir() + "\\bin"; }

// Copies one resource of a module into a string, using SizeofResource for the length, so the bytes
// outlive the module; empty when FindResourceA finds nothing, which makes a missing resource
// compare unequal to a present one.
std::string Resource(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = ::FindResourceA(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
}

// Lets unique_ptr release a loaded module with FreeLibrary, so each file is freed when its
// DataModule leaves scope, also on an early ASSERT return.
struct ModuleCloser {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using DataModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser>;

// Maps the file only for its resources, without running any of its code; the DataModule is null
// when loading fails, which the caller checks.
DataModule LoadAsData(const fs::path& path) {
  return DataModule(::LoadLibraryExA(path.string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// The icon drawn at 32 x 32 on white, as 32-bit pixels.
std::string Pixels(HICON icon) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = 32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // A white background makes transparent parts of the icon come out the same in both drawings that
  // are compared.
  RECT all{0, 0, 32, 32};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  ::GdiFlush();
  // 32 rows of 32 pixels at 4 bytes each, 4096 bytes, copied out after GdiFlush has finished the
  // drawing and before the bitmap is deleted.
  std::string pixels(static_cast<const char*>(bits), 32 * 32 * 4);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return pixels;
}

// Reads one string of the US English, Unicode (040904B0) table; "(none)" when the key is absent or
// empty, so a failed lookup shows plainly in the test's failure message.
std::wstring VersionText(const std::string& version_data, const wchar_t* key) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
  std::string copy = version_data;
  if (!::VerQueryValueW(copy.data(), path.c_str(), &value, &length) || length == 0) return L"(none)";
  // The pointer points into `copy`, which is still alive here; the wstring is built from it before
  // `copy` goes out of scope.
  return std::wstring(static_cast<const wchar_t*>(value));
}

class BrandedSetup : public ::testing::Test {
 protected:
  // Each run starts from a fresh folder holding the test engine and one application file;
  // DUNVEX_ENGINE_REPORT tells the engine where to write the report the test reads after the run.
  void SetUp() override {
    root_ = fs::temp_directory_path() / "dunvex-branded-setup";
    fs::remove_all(root_);
    fs::create_directories(root_ / "files");
    fs::copy_file(BinDir() + "\\test_engine\\Engine.exe", root_ / "files" / "Engine.exe");
    std::ofstream(root_ / "files" / "app.txt", std::ios::binary) << "the application";
    report_ = root_ / "engine-report.txt";
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", report_.string().c_str());
  }
  // Errors are ignored so that a file still held open doesn't fail the teardown.
  void TearDown() override {
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
  fs::path report_;
};

}  // namespace

TEST_F(BrandedSetup, ShowsItsOwnIconAndVersionAndStillRuns) {
  const char* source = std::getenv("DUNVEX_SOURCE_DIR");
  ASSERT_TRUE(source);
  // The example setup's own icon, and a large one that moves the stub's
  // relocations behind a resource section many pages longer.
  const fixture::Bytes large = fixture::IconFile({16, 32, 48, 0}, 5);
  // The builder reads icons by path, so the icon made in memory is written to a file first.
  std::ofstream(root_ / "large.ico", std::ios::binary)
      .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
  // Both icons build to the same ExampleSetup.exe, so each pass overwrites the previous setup and
  // checks it afresh.
  for (const fs::path& icon_path :
       {fs::path(fixture::WindowsPath(source) + "\\examples\\setup.ico"), root_ / "large.ico"}) {
    SCOPED_TRACE(icon_path.string());
    pack::BuildRequest request;
    request.stub_path = BinDir() + "\\DunvexStub.exe";
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / "ExampleSetup.exe").string();
    request.project.languages = {{"English", {{"s0", "Example Setup"}}, 0}};
    pack::Branding& brand = request.project.branding;
    brand.icon = icon_path.string();
    brand.product_name = "Dunvex Example \xC3\x84";  // UTF-8, as in a project file
    brand.company = "Example Publisher Ltd";
    brand.version = "1.2.3.4";
    brand.version_numbers = {1, 2, 3, 4};
    brand.description = "Example Application Setup";
    brand.copyright = "\xC2\xA9 2024 Example Publisher";
    const auto built = pack::BuildPackage(request);
    ASSERT_TRUE(built) << (built ? "" : built.error().message);
    const fs::path setup = request.output_path;

    std::ifstream icon_in(icon_path, std::ios::binary);
    const fixture::Bytes icon_file((std::istreambuf_iterator<char>(icon_in)),
                                   std::istreambuf_iterator<char>());
    std::vector<pack::IconImage> images;
    std::string error;
    ASSERT_TRUE(pack::ParseIconFile(icon_file, images, error)) << error;

    {
      DataModule branded = LoadAsData(setup);
      DataModule stub = LoadAsData(request.stub_path);
      ASSERT_TRUE(branded && stub);
      // The manifest (administrator rights, common controls 6) is the stub's.
      const std::string manifest = Resource(branded.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
      EXPECT_FALSE(manifest.empty());
      EXPECT_EQ(manifest, Resource(stub.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)));

      // The main icon group names exactly the icon file's images.
      const std::string group = Resource(branded.get(), "MAINICON", MAKEINTRESOURCEA(14));
      // A group is a 6-byte header and one 14-byte entry per image; three images give 6 + 42 = 48
      // bytes. The last two bytes of each entry hold, little-endian, the id of the RT_ICON (type
      // 3) resource carrying that image.
      ASSERT_EQ(group.size(), 6 + 14 * images.size());
      const auto* entries = reinterpret_cast<const uint8_t*>(group.data());
      for (size_t i = 0; i < images.size(); ++i) {
        const uint16_t id = static_cast<uint16_t>(entries[6 + 14 * i + 12] | entries[6 + 14 * i + 13] << 8);
        const std::string image = Resource(branded.get(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
        EXPECT_EQ(image, std::string(images[i].data.begin(), images[i].data.end())) << "image " << i;
      }
      // The system picks the 32 x 32 image from the group and makes an icon of it.
      const int id = ::LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(const_cast<char*>(group.data())),
                                                   TRUE, 32, 32, LR_DEFAULTCOLOR);
      ASSERT_GT(id, 0);
      std::string image = Resource(branded.get(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
      HICON from_resource =
          ::CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                     TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
      ASSERT_TRUE(from_resource);
      // What the shell shows for the file is that icon, not the stub's.
      HICON shown = nullptr;
      // Index 0, one large icon; the return value is the number of icons extracted.
      ASSERT_EQ(::ExtractIconExA(setup.string().c_str(), 0, &shown, nullptr, 1), 1u);
      ASSERT_TRUE(shown);
      EXPECT_EQ(Pixels(shown), Pixels(from_resource));
      HICON stub_icon = nullptr;
      ASSERT_EQ(::ExtractIconExA(request.stub_path.c_str(), 0, &stub_icon, nullptr, 1), 1u);
      // Differing from the stub's own icon shows that branding replaced it rather than leaving the
      // stub's in place.
      EXPECT_NE(Pixels(shown), Pixels(stub_icon));
      ::DestroyIcon(shown);
      ::DestroyIcon(stub_icon);
      ::DestroyIcon(from_resource);
    }

    // The version information, as the file's properties show it.
    DWORD ignored = 0;
    const std::wstring wide_setup = setup.wstring();
    const DWORD size = ::GetFileVersionInfoSizeW(wide_setup.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(::GetFileVersionInfoW(wide_setup.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // 0xFEEF04BD is the fixed signature every VS_FIXEDFILEINFO carries.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    // The UTF-8 bytes given to the builder come back as UTF-16 here.
    EXPECT_EQ(VersionText(data, L"ProductName"), L"Dunvex Example \u00C4");
    EXPECT_EQ(VersionText(data, L"CompanyName"), L"Example Publisher Ltd");
    EXPECT_EQ(VersionText(data, L"FileDescription"), L"Example Application Setup");
    EXPECT_EQ(VersionText(data, L"FileVersion"), L"1.2.3.4");
    EXPECT_EQ(VersionText(data, L"ProductVersion"), L"1.2.3.4");
    EXPECT_EQ(VersionText(data, L"LegalCopyright"), L"\u00A9 2024 Example Publisher");
    // OriginalFilename is taken from the output file's name, not from the project.
    EXPECT_EQ(VersionText(data, L"OriginalFilename"), L"ExampleSetup.exe");

    // The branded setup still extracts its files and starts its engine.
    fs::remove(report_);
    fixture::Program program(setup.string(), "/hide");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), 0);
    const std::string report = fixture::ReadAll(report_);
    // The engine's report lists the files it found extracted beside it.
    EXPECT_NE(report.find("files=|Engine.exe|app.txt|"), std::string::npos) << report;
  }
}
