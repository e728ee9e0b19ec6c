// Pure path helpers shared by the stub and the builder.
#include "util/path_ops.h"

#include <algorithm>

#include "util/string_ops.h"

size_t LastBackslash(std::string_view path, LeadBytePredicate is_lead_byte) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (is_lead_byte(static_cast<unsigned char>(path[i]))) {
      ++i;
    } else if (path[i] == '\\') {
      last = i;
    }
  }
  return last;
}

std::string FileNamePart(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string FolderOfFile(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) return "";
  std::string folder(path.substr(0, slash));
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

std::string FileBaseName(std::string_view path, bool all_extensions) {
  std::string name = FileNamePart(path);
  const size_t dot = all_extensions ? name.find('.') : name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

bool IsDeviceName(std::u16string_view name) {
  std::u16string_view base = name.substr(0, name.find(u'.'));
  while (!base.empty() && (base.back() == u' ' || base.back() == u'.')) base.remove_suffix(1);
  if (base.size() < 3 || base.size() > 7) return false;
  std::string upper;  // ASCII upper case; anything else stands as '?'
  for (const char16_t c : base) upper += c < 128 ? UpperAscii(static_cast<char>(c)) : '?';
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  if (std::find(std::begin(kDevices), std::end(kDevices), upper) != std::end(kDevices)) return true;
  if (base.size() != 4 || (!upper.starts_with("COM") && !upper.starts_with("LPT"))) return false;
  // The digits 1 to 9 and the superscripts one, two and three.
  const char16_t digit = base[3];
  return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  if (name.back() == u'.' || name.back() == u' ') return false;
  for (const char16_t c : name) {
    if (c < 32) return false;
    if (std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) return false;
  }
  return !IsDeviceName(name);
}

bool IsPlainFileName(std::string_view name) {
  std::u16string wide;
  wide.reserve(name.size());
  // Windows-1252 and Latin-1 agree on every byte that matters here.
  for (const char c : name) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return IsPlainFileName(std::u16string_view(wide));
}

std::string VolumeRootOf(std::string_view path, bool drive_root) {
  std::string root = ReplaceChar(path, '/', '\\');
  if (root.empty()) return root;
  if (drive_root || root.size() < 3) return Concat({std::string(1, UpperAscii(root[0])), ":\\"});
  const size_t cut = root.find('\\', 3);
  if (cut != std::string::npos) root.resize(cut);
  return root;
}

std::string SetTrailingBackslash(std::string_view folder, bool add, LeadBytePredicate is_lead_byte) {
  std::string result(folder);
  const size_t n = result.size();
  if (n > 2 && result[n - 1] == '\\' && !is_lead_byte(static_cast<unsigned char>(result[n - 2])))
    result.pop_back();
  if (add) result += '\\';
  return result;
}

std::string CleanPath(std::string_view path, LeadBytePredicate is_lead_byte) {
  if (path.size() <= 2) return std::string(path);
  const char first = path.front();
  const char last = path.back();
  const std::string_view rest = path.substr(1);
  // The rule walks the rest from its end down to its second byte and deletes
  // rest[i] when rest[i] and rest[i + 1] are backslashes and rest[i - 1]
  // neither opens a double-byte character nor is the path's first and last
  // character. A deleted backslash is followed by another one, so the bytes
  // at and before the walk's position never change: each decision reads the
  // original bytes, and one pass that copies the kept bytes does the same
  // work on texts of any length. The last pair is never looked at.
  const size_t top = rest.size() >= 4 ? rest.size() - 3 : 0;
  std::string kept;
  kept.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    const bool doubled = i >= 1 && i <= top && rest[i] == '\\' && rest[i + 1] == '\\';
    if (doubled && !is_lead_byte(static_cast<unsigned char>(rest[i - 1])) &&
        !(first == last && rest[i - 1] == first))
      continue;
    kept += rest[i];
  }
  if (kept.starts_with("\\\\")) kept.erase(0, 1);
  return first + kept;
}

uint64_t WriteChunkSize(uint64_t len, uint64_t parts, uint64_t max) {
  const uint64_t share = parts == 0 ? len : len / parts;
  if (share > 1024) return std::min(share, max);
  return std::min<uint64_t>(1024, len);
}

uint64_t WriteInChunks(uint64_t len, const std::function<uint64_t(uint64_t offset, uint64_t count)>& write) {
  if (len == 0) return 0;
  if (len <= kWholeWriteLimit) return std::min(write(0, len), len);
  const uint64_t chunk = WriteChunkSize(len, 10, kWholeWriteLimit);
  uint64_t done = 0;
  while (done < len) {
    const uint64_t wrote = write(done, std::min(len - done, chunk));
    if (wrote == 0) break;
    done += std::min(wrote, len - done);
  }
  return done;
}
