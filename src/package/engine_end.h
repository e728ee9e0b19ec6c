// What the trace and the agent log tell when the setup engine has ended: its
// exit code and whether it signalled completion. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

// The exit code Windows gives a program whose libraries could not be loaded
// (STATUS_DLL_NOT_FOUND): an engine built against shared runtime libraries
// that the system does not have ends with it before its first instruction.
inline constexpr uint32_t kLibraryNotFoundExitCode = 0xC0000135;

// One line naming the engine, its exit code and the completion verdict. An
// engine that ended with 0 without deleting `atom_name` gets what that means
// for the run and where engine authors read how to signal.
std::string EngineEndText(std::string_view engine_name, uint32_t exit_code, bool completed,
                          std::string_view atom_name);

}  // namespace setup
