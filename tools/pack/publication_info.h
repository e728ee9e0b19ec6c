// "dunvex-pack info" for the files of a publication: an INFO file (with the
// update or INFORM file beside it) and an INFORM file, read with the agent's
// rules, and, given an installation's ".original" file, the decision an
// agent would take (GetOkToPerformAU code and reason).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "pack_error.h"

namespace pack {

struct PublicationInfoRequest {
  std::string path;                // an INFO or INFORM file
  std::string original_path;       // optional: the installation's ".original" file
  std::string agent_path;          // optional: the agent (or a setup) whose token counts
  std::optional<int64_t> now;      // the agent's clock (seconds since 30 December 1899); else the local time
  std::optional<int64_t> now_utc;  // seconds since 1970 (UTC) for rollouts and expiry; else the clock
};

// Whether the text is an INFORM file rather than an INI text.
bool LooksLikeInformFile(const std::string& content);

// Prints what the agent reads and decides. Returns done when an agent would
// act on the publication (or nothing speaks against it when no ".original"
// file is given), damaged when it would not (the check code, a size or token
// mismatch), an input failure when a file cannot be read.
ExitCode PrintPublicationInfo(const PublicationInfoRequest& request, std::ostream& out);

}  // namespace pack
