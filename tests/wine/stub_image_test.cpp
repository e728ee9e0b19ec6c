// The built DunvexStub.exe: its moved PE header, its resources, and that it
// runs under Windows (Wine) alone and as a setup file made by the builder.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "box_driver.h"
#include "package/checksum.h"
#include "package/file_info.h"
#include "package/file_source_win32.h"
#include "package/run_context.h"
#include "package_writer.h"
#include "wine_paths.h"

namespace {

std::string StubPath() { return fixture::BuildDir() + "\\bin\\DunvexStub.exe"; }

// Starts `program` with its quoted path as the whole command line and waits at most 60 seconds for
// it. It returns 0xFFFFFFFF when the process cannot start. It returns 0xFFFFFFFE when the wait
// runs out, after ending the process with that code, or when the exit code cannot be read.
DWORD RunAndWait(const std::string& program) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The quotes keep a path with spaces as one argument. CreateProcessA may write into the command
  // buffer, so it gets a writable std::string rather than a literal.
  std::string command = "\"" + program + "\"";
  if (!::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
    return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFE;
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process.hProcess, &code);
  else
    ::TerminateProcess(process.hProcess, code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

// Copies a resource's bytes into a string, or returns an empty string when the module has no such
// resource.
std::string Resource(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = ::FindResourceA(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
}

}  // namespace

// An unbuilt stub has its PE header at 256 (the e_lfanew field at 0x3C). Its eight bytes at 248
// through 255 are zero, and PackageEndOffset reads them as 0.
TEST(StubImage, HeaderAtOffset256AndRoomForThePackageEnd) {
  auto source = OpenFileForReading(StubPath());
  ASSERT_TRUE(source) << StubPath();
  EXPECT_TRUE(package::IsStubImage(*source));
  EXPECT_EQ(package::PackageEndOffset(*source), 0u);
  uint8_t dos[256];
  ASSERT_TRUE(source->ReadExactly(0, dos, sizeof dos));
  EXPECT_EQ(LoadLE32(&dos[0x3C]), 256u);
  for (int i = 248; i < 256; ++i) EXPECT_EQ(dos[i], 0) << i;
  uint8_t subsystem[2];
  // 256 + 24 skips the 4-byte "PE" signature and the 20-byte file header. Subsystem sits at offset
  // 68 of the optional header; its low byte holds the GUI value.
  ASSERT_TRUE(source->ReadExactly(256 + 24 + 68, subsystem, 2));
  EXPECT_EQ(subsystem[0], IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(StubImage, ManifestIconAndVersion) {
  // Loaded as a data file so that no stub code runs. Type 24 is RT_MANIFEST and type 14 is
  // RT_GROUP_ICON.
  HMODULE module = ::LoadLibraryExA(StubPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  const std::string manifest = Resource(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  // Each missing string is reported by itself.
  for (const char* needed :
       {"level=\"requireAdministrator\"", "uiAccess=\"false\"",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"})
    EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
  EXPECT_FALSE(Resource(module, "MAINICON", MAKEINTRESOURCEA(14)).empty());
  ::FreeLibrary(module);

  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(StubPath().c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string data(size, '\0');
  ASSERT_TRUE(::GetFileVersionInfoA(StubPath().c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root block "\\" yields the fixed file info; the high word of dwFileVersionMS is the major
  // version.
  ASSERT_TRUE(::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
}

TEST(StubImage, RunsAloneAndAsASetupFile) {
  {
    // Without a package the program is a damaged setup file: it says so,
    // and its exit code says it failed.
    fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
    EXPECT_EQ(RunAndWait(StubPath()), kFailedExitCode);
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_NE(answerer.Texts()[0].find("Bad CRC!"), std::string::npos) << answerer.Texts()[0];
  }

  namespace fs = std::filesystem;
  // Removing the folder first keeps files left by an earlier failed run out of the package.
  const fs::path dir = fs::temp_directory_path() / "dunvex-stub-image-test";
  fs::remove_all(dir);
  fs::create_directories(dir / "files");
  // 100000 'e' bytes make a file named Engine.exe that no system can start, which leads to the
  // engine error checked below.
  std::ofstream(dir / "files" / "Engine.exe", std::ios::binary) << std::string(100000, 'e');
  std::ofstream(dir / "files" / "readme.txt", std::ios::binary) << "hello";
  pack::BuildRequest request;
  request.stub_path = StubPath();
  request.files_folder = (dir / "files").string();
  request.output_path = (dir / "setup.exe").string();
  request.project.has_agent_list = true;
  request.project.product_token = "token";
  const auto built = pack::BuildPackage(request);
  ASSERT_TRUE(built) << (built ? "" : built.error().message);

  // Read back through Win32 as the stub reads its own file.
  TGFileInfo info(request.output_path);
  ASSERT_TRUE(info.HasPackage());
  EXPECT_EQ(info.Record().files_count, 2u);
  // The product token written at 107 must read back unchanged.
  EXPECT_EQ(info.ProductToken(true), "token");
  {
    Win32FileSource file(Win32FileSource::OpenShared(request.output_path));
    // The checksum computed over the built file from offset 74 must match the one in the package
    // record.
    EXPECT_TRUE(package::ChecksumVerdict(package::PackageChecksum(file, 74), info.Record().checksum));
  }
  // Wine's C: drive has 4 KB clusters; a UNC path has no cluster size.
  EXPECT_EQ(ClusterSizeOf("C:\\windows"), 4096u);
  EXPECT_EQ(info.RequiredSpace("C:\\"), info.RequiredSpaceForClusterSize(4096));
  EXPECT_EQ(info.RequiredSpace("\\\\server\\share"), info.RequiredSpaceForClusterSize(0));

  // The "engine" of this package is no program: the run tells why nothing
  // was installed and says it failed.
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  // The first answerer ended with its block, so this one sees only the boxes of the built setup's
  // run.
  EXPECT_EQ(RunAndWait(request.output_path), kFailedExitCode);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("Unable to start the setup engine!"), std::string::npos)
      << answerer.Texts()[0];
  // An assertion that fails earlier leaves the folder behind; the removal at the start of the next
  // run clears it.
  fs::remove_all(dir);
}
