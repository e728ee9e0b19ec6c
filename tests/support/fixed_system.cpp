// The fixed test system.
#include "fixed_system.h"

namespace fixture {

// A path without a drive gets one: a rooted "\x" takes the drive of `current`, and a relative path
// is appended to `current`. Components after "X:\" are then filtered, and ".." at the root is
// dropped. Example: "..\\a\\.\\b" with "C:\\Work" becomes "C:\\Work\\..\\a\\.\\b", keeps [a, b]
// and gives "C:\\a\\b".
std::string LexicalFullPath(const std::string& path, const std::string& current) {
  std::string full = path;
  if (!(path.size() >= 2 && path[1] == ':'))
    full = path.starts_with("\\") ? current.substr(0, 2) + path : current + "\\" + path;
  std::vector<std::string> kept;
  size_t start = 3;
  while (start <= full.size()) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!part.empty() && part != ".") {
      kept.push_back(part);
    }
    start = end + 1;
  }
  std::string result = full.substr(0, 2) + "\\";
  for (size_t i = 0; i < kept.size(); ++i) result += (i > 0 ? "\\" : "") + kept[i];
  return result;
}

}  // namespace fixture
