// libFuzzer target of the extraction walk: the input is part 1 of a package,
// extracted with an in-memory host, once with its files written as they
// inflate and once with the writer as far behind as its queue allows. The
// walk must never crash, hang or write a file outside the target folder,
// whatever the bytes, and when the files are written must never change what
// is written or how the extraction ends.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "memory_extraction_host.h"
#include "package/extraction.h"

namespace {

struct Run {
  package::ExtractResult result;
  fixture::MemoryExtractionHost host;
};

void Extract(const uint8_t* data, size_t size, package::InlineRunner::When when, Run& run) {
  run.host.writer = when;
  run.host.max_file_bytes = 4u << 20;  // inflated output of one run stays small
  run.host.parts["D:\\setup.exe"].assign(data, data + size);
  package::ExtractRequest request;
  request.part1_path = "D:\\setup.exe";
  request.target_folder = "C:\\T";
  request.agent_copy_name = "Agent.exe";
  request.disk_prompt = "disk <DISK_NUM>";
  run.result = package::ExtractPackage(request, run.host);
}

// The host's events with what was told apart: a failed write is told when
// the writer comes to it, so among the other events it may come later.
std::pair<std::vector<std::string>, std::vector<std::string>> Events(
    const fixture::MemoryExtractionHost& host) {
  std::pair<std::vector<std::string>, std::vector<std::string>> split;
  for (const std::string& event : host.events)
    (event.rfind("error: ", 0) == 0 ? split.second : split.first).push_back(event);
  return split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run at_once;
  Run late;
  Extract(data, size, package::InlineRunner::When::kAtOnce, at_once);
  Extract(data, size, package::InlineRunner::When::kWhenFull, late);
  for (const auto& [path, content] : at_once.host.files) {
    // Every written file lies directly in the target folder.
    if (path.rfind("C:\\T\\", 0) != 0 || path.find_first_of("\\/:", 5) != std::string::npos) __builtin_trap();
  }
  const package::ExtractResult& result = at_once.result;
  if (!result.engine_command.empty() && result.engine_command.find('*') == std::string::npos)
    __builtin_trap();
  if (late.host.files != at_once.host.files || late.host.dates != at_once.host.dates ||
      Events(late.host) != Events(at_once.host) || late.result.engine_command != result.engine_command ||
      late.result.write_errors != result.write_errors ||
      late.result.outcome.kind() != result.outcome.kind() ||
      late.result.outcome.text() != result.outcome.text())
    __builtin_trap();
  return 0;
}
