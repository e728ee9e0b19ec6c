// How the agent copy of a setup file is laid out: the stub image and the
// header lists, an agent trailer, and the setup's signature when it carries
// one, so that the installed agent knows its publisher and runs only update
// files that publisher signed. Pure: the offsets are planned from the setup
// file's bytes, and the extraction writes them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "package/byte_source.h"

namespace package {

// Bytes of the copied head that differ from the setup file's.
struct HeaderPatch {
  uint64_t offset = 0;
  std::array<uint8_t, 8> bytes{};
};

struct AgentCopyLayout {
  std::vector<HeaderPatch> patches;
  uint64_t package_end = 0;   // where the copy's trailer ends
  uint64_t table_offset = 0;  // where the copied signature starts in the copy
  uint64_t table_source = 0;  // where it starts in the setup file
  uint32_t table_size = 0;    // 0: the copy carries no signature
};

// `lists_end`: where the setup file's header lists end (the copy keeps
// everything before). A certificate table that lies after the package is
// carried over and the copy's header names it; the package end offset then
// points at the copy's trailer. Without one, the end offset is cleared, so
// that the trailer is found at the end of the copy.
AgentCopyLayout PlanAgentCopy(ByteSource& setup, uint64_t lists_end);

}  // namespace package
