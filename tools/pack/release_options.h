// What a build puts into a package for signed releases: the public keys of
// [agent] release_keys as the ReleaseKeys option of the agent's package,
// a web stub's FullSetupSHA256 of [web] full_setup, and the release
// channel its agents follow ([agent] channel).
#pragma once

#include <string>
#include <vector>

#include "key_files.h"
#include "pack_error.h"
#include "project.h"

namespace pack {

// The release's version ([publish] version) in a setup's options, which
// publish checks and info shows.
inline constexpr std::string_view kReleaseVersionOption = "ReleaseVersion";

// A key file (NAME.key or NAME.pub) read and parsed.
Result<KeyFile> LoadKeyFile(const std::string& path);

// The public keys named by [agent] release_keys, in their order.
Result<std::vector<release::RawKey>> LoadReleaseKeys(const Project& project);

// Adds ReleaseVersion, ReleaseKeys, FullSetupSHA256 and the agents'
// Channel to the project's options.
Status AddReleaseOptions(Project& project);

}  // namespace pack
