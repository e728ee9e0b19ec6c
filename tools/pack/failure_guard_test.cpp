// The failure guard: an exception nobody caught still ends with a message
// and a documented exit code, a write error when it concerns an output.
#include "failure_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>

#include "pack_test_folder.h"

namespace fs = std::filesystem;

namespace {

class FailureGuardTest : public fixture::PackTestFolder {};

TEST_F(FailureGuardTest, TurnsEveryExceptionIntoAMessageAndAnExitCode) {
  pack::FailureGuard guard;
  guard.AddOutput(root_ / "out" / "Setup.exe");
  struct Case {
    const char* what;
    std::function<pack::ExitCode()> command;
    pack::ExitCode code;
    const char* message;
  } cases[] = {
      {"a file system call on an output",
       [&] { return static_cast<pack::ExitCode>(fs::file_size(root_ / "out" / "Setup.exe.002")); },
       pack::ExitCode::kWrite,
       "dunvex-pack: cannot write: filesystem error: cannot get file size: No such file"},
      {"a file system call on an input",
       [&] { return static_cast<pack::ExitCode>(fs::file_size(root_ / "project.dvxproj")); },
       pack::ExitCode::kInput,
       "dunvex-pack: cannot read: filesystem error: cannot get file size: No such file"},
      {"memory running out", []() -> pack::ExitCode { throw std::bad_alloc(); }, pack::ExitCode::kInput,
       "dunvex-pack: not enough memory"},
      {"any other exception", []() -> pack::ExitCode { throw std::length_error("basic_string::_M_create"); },
       pack::ExitCode::kInput, "dunvex-pack: unexpected failure: basic_string::_M_create\n"},
      {"no exception", [] { return pack::ExitCode::kDamaged; }, pack::ExitCode::kDamaged, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream err;
    EXPECT_EQ(guard.Run(c.command, err), c.code);
    EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
  }
}

}  // namespace
