// Release channels.
#include "agent/channel_rules.h"

#include "util/string_ops.h"

// Only ASCII letters and digits, '-' and '_' pass, from 1 to kMaxChannelLength characters. A
// 33-character name, or one with a dot or a blank, fails.
bool ValidChannelName(std::string_view name) {
  if (name.empty() || name.size() > kMaxChannelLength) return false;
  for (const char c : name)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-' && c != '_') return false;
  return true;
}

std::string FollowedChannel(std::string_view original, std::string_view package) {
  std::string_view chosen = kStableChannel;
  if (ValidChannelName(package)) chosen = package;
  // The ".original" name is checked last, so a valid one overrides the package's. Lowering makes
  // "Beta" and "beta" the same channel.
  if (ValidChannelName(original)) chosen = original;
  std::string lower(chosen);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

std::string ChannelFileName(std::string_view name, std::string_view channel) {
  if (channel == kStableChannel) return std::string(name);
  const size_t separator = name.find_last_of("\\/");
  // A dot counts only after the last separator: "dir.v2\App" has no extension, so "beta" gives
  // "dir.v2\App.beta".
  const size_t dot = name.rfind('.');
  const bool has_extension =
      dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
  const size_t at = has_extension ? dot : name.size();
  return Concat({name.substr(0, at), ".", channel, name.substr(at)});
}

ChannelRelease PickChannelRelease(bool channel_arrived, int32_t channel_version, bool stable_arrived,
                                  int32_t stable_version) {
  if (!channel_arrived) return ChannelRelease::kStable;
  // Equal versions keep the channel's release.
  if (stable_arrived && stable_version > channel_version) return ChannelRelease::kStable;
  return ChannelRelease::kChannel;
}
