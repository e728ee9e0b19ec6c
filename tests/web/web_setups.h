// What the web-setup tests share: a test's own folders with the test
// engine, setup files built with the builder from DunvexStub.exe, and what
// the engine that ran reports.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "package_writer.h"
#include "programs.h"
#include "web_fixture.h"
#include "wine_paths.h"

namespace web {

// A setup file of `project` with the files of `files`, written to `output`.
inline std::filesystem::path BuildSetup(const pack::Project& project, const std::filesystem::path& files,
                                        const std::filesystem::path& output) {
  pack::BuildRequest request;
  request.stub_path = fixture::BuildDir() + "\\bin\\DunvexStub.exe";
  request.files_folder = files.string();
  request.output_path = output.string();
  request.project = project;
  const auto built = pack::BuildPackage(request);
  EXPECT_TRUE(built) << (built ? "" : built.error().message);
  return output;
}

// The origin the engine that ran was built with ("/From=" in its report);
// empty when none ran.
inline std::string EngineOrigin(const std::filesystem::path& report_file) {
  const std::string report = fixture::ReadAll(report_file);
  const size_t at = report.find("/From=");
  return at == std::string::npos ? "" : report.substr(at + 6, report.find_first_of(" \n", at) - at - 6);
}

// A test's folders: `root_` with files\Engine.exe (the test engine, which
// reports to root_\engine-report.txt), and `served_` in nginx's document
// root; both go at the end of the test.
class SetupFolders : public ::testing::Test {
 protected:
  void MakeFolders(const std::filesystem::path& root, const std::filesystem::path& served) {
    namespace fs = std::filesystem;
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = root;
    served_ = served;
    fs::remove_all(root_);
    fs::create_directories(root_ / "files");
    fs::remove_all(served_);
    fs::create_directories(served_);
    fs::copy_file(fixture::BuildDir() + "\\bin\\test_engine\\Engine.exe", root_ / "files" / "Engine.exe");
    report_ = root_ / "engine-report.txt";
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", report_.string().c_str());
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("DUNVEX_ENGINE_REPORT", nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    std::filesystem::remove_all(served_, ignored);
  }
  std::string EngineOrigin() const { return web::EngineOrigin(report_); }

  std::string name_;
  std::filesystem::path root_, served_, report_;
};

}  // namespace web
