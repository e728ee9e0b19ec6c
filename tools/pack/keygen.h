// "dunvex-pack keygen NAME": a new release key pair, NAME.key (the private
// key, owner only) and NAME.pub (the public key the agents carry).
#pragma once

#include <string>

#include "pack_error.h"

namespace pack {

// Writes both files, or neither; never replaces an existing file. Returns
// the key's fingerprint.
Result<std::string> WriteKeyPair(const std::string& name);

}  // namespace pack
