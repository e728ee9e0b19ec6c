// The line about an ended setup engine.
#include "package/engine_end.h"

#include <gtest/gtest.h>

namespace {

// The prefix joined with a run token, the form the explanation for an unsignalled exit code 0
// repeats.
constexpr char kAtom[] = "DgbtFbirzkBwsdYkysvAhAlhzib_420";

// The cases show that a signal counts as completion even with a nonzero code. 65535 is the largest
// code shown in decimal alone, and 0x10000 is the first shown in padded hex. The library-not-found
// note comes before the verdict.
TEST(EngineEnd, TellsTheExitCodeAndTheVerdict) {
  struct Case {
    uint32_t exit_code;
    bool completed;
    const char* expected;
  } cases[] = {
      {0, true, "Setup engine Setup.exe ended: exit code 0, completion signalled"},
      {7, true, "Setup engine Setup.exe ended: exit code 7, completion signalled"},
      {5, false, "Setup engine Setup.exe ended: exit code 5, completion not signalled"},
      {0, false,
       "Setup engine Setup.exe ended: exit code 0, but it did not signal completion: it must delete the "
       "global atom DgbtFbirzkBwsdYkysvAhAlhzib_420 before it ends (see docs/engines.md); the run counts "
       "as not completed"},
      {65535, false, "Setup engine Setup.exe ended: exit code 65535, completion not signalled"},
      {0xC0000005, false,
       "Setup engine Setup.exe ended: exit code 3221225477 (0xC0000005), completion not signalled"},
      {setup::kLibraryNotFoundExitCode, false,
       "Setup engine Setup.exe ended: exit code 3221225781 (0xC0000135), it could not start: a library it "
       "needs is missing (build it statically), completion not signalled"},
      {0x10000, false,
       "Setup engine Setup.exe ended: exit code 65536 (0x00010000), completion not signalled"},
  };
  // Each case's exit code and flag are streamed into the failure message, so a mismatch names its
  // case.
  for (const Case& c : cases)
    EXPECT_EQ(setup::EngineEndText("Setup.exe", c.exit_code, c.completed, kAtom), c.expected)
        << c.exit_code << " " << c.completed;
}

}  // namespace
