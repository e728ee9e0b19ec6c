// The help texts of dunvex-pack.
#pragma once

#include <string>
#include <string_view>

namespace pack {

// The exit codes, shown below every help text.
extern const char kExitCodes[];
extern const char kBuildHelp[];
extern const char kPublishHelp[];
extern const char kInfoHelp[];
extern const char kKeygenHelp[];

// The overview with every command and the exit codes.
std::string GeneralHelp();
// The help of a command ("build"), nullptr for a name that is no command.
const char* CommandHelp(std::string_view command);

}  // namespace pack
