// Release channels: an installation follows a channel ("stable" unless its
// package or its ".original" file names another, such as "beta"); each
// channel has its own INFO file beside the stable one in the update folder.
// A channel without a file of its own falls back to the stable one, and a
// stable release newer than the channel's is taken too. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kStableChannel = "stable";
// The package option that names the channel of a build's agents.
inline constexpr std::string_view kChannelOption = "Channel";
// A channel's name becomes part of a file name: short, plain letters,
// digits, "-" and "_".
inline constexpr size_t kMaxChannelLength = 32;

bool ValidChannelName(std::string_view name);

// The channel an installation follows, in lower case: the ".original"
// file's when it names a valid one, else the package's when valid, else
// stable.
std::string FollowedChannel(std::string_view original, std::string_view package);

// The name of a channel's INFO (or INFORM) file: ".channel" before the
// name's last extension ("App.info" gives "App.beta.info"); the stable
// channel's is the name itself.
std::string ChannelFileName(std::string_view name, std::string_view channel);

// Which fetched INFO file a channel's installation acts on: its channel's,
// unless that did not arrive or the stable one offers a higher version.
enum class ChannelRelease { kChannel, kStable };
ChannelRelease PickChannelRelease(bool channel_arrived, int32_t channel_version, bool stable_arrived,
                                  int32_t stable_version);
