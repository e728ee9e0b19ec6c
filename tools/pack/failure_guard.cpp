// Turning an unforeseen exception into a message and an exit code.
#include "failure_guard.h"

#include <new>

#include "file_io.h"

namespace pack {

namespace fs = std::filesystem;

bool FailureGuard::IsOutput(const fs::path& path) const {
  if (path.empty()) return false;
  const std::string text = ShownPath(path.lexically_normal());
  for (const fs::path& output : outputs_) {
    // The output itself, its temporary file and parts (Setup.exe.002), or a
    // file inside an output folder.
    const std::string prefix = ShownPath(output.lexically_normal());
    if (!prefix.empty() && text.starts_with(prefix)) return true;
  }
  return false;
}

ExitCode FailureGuard::Run(const std::function<ExitCode()>& command, std::ostream& err) const {
  try {
    return command();
  } catch (const fs::filesystem_error& failure) {
    const bool output = IsOutput(failure.path1()) || IsOutput(failure.path2());
    err << "dunvex-pack: " << (output ? "cannot write: " : "cannot read: ") << failure.what() << "\n";
    return output ? ExitCode::kWrite : ExitCode::kInput;
  } catch (const std::bad_alloc&) {
    err << "dunvex-pack: not enough memory (is an input larger than it should be?)\n";
  } catch (const std::exception& failure) {
    err << "dunvex-pack: unexpected failure: " << failure.what() << "\n";
  } catch (...) {
    err << "dunvex-pack: unexpected failure\n";
  }
  return ExitCode::kInput;
}

}  // namespace pack
