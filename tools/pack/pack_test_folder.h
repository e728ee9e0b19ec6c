// A folder of its own for each builder test: the stub (a fake stub image),
// the files folder, and helpers to write and read files in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pack_error.h"
#include "package_fixture.h"

namespace fixture {

// The message of a failed step of the builder, "" when it succeeded.
template <typename T>
std::string Message(const pack::Result<T>& result) {
  return result ? std::string() : result.error().message;
}

class PackTestFolder : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("dunvex-pack-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "files");
    const auto stub = FakeStub(2048);
    WriteFile("stub.exe", std::string(stub.begin(), stub.end()));
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void WriteFile(const std::filesystem::path& relative, const std::string& content) {
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  std::string ReadFile(const std::filesystem::path& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path root_;
};

}  // namespace fixture
