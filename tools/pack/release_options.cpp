// Reading the release keys and the full setup's hash for a build.
#include "release_options.h"

#include <algorithm>
#include <filesystem>

#include "agent/channel_rules.h"
#include "file_io.h"
#include "release_crypto.h"

namespace pack {
namespace {

// A PEM key file is a few hundred bytes.
constexpr int64_t kMaxKeyFileBytes = 64 * 1024;

}  // namespace

Result<KeyFile> LoadKeyFile(const std::string& path) {
  // The path is read as UTF-8, and the file is read up to kMaxKeyFileBytes. A read error is passed
  // on unchanged, and the path is handed to the parser for its messages.
  auto text = ReadWholeFile(std::filesystem::u8path(path), kMaxKeyFileBytes);
  if (!text) return text.error();
  return ParseKeyFile(*text, path);
}

Result<std::vector<release::RawKey>> LoadReleaseKeys(const Project& project) {
  std::vector<release::RawKey> keys;
  for (const std::string& path : project.release_keys) {
    auto file = LoadKeyFile(path);
    // Every error is prefixed with the project line of agent.release_keys, so the message points
    // at the setting.
    if (!file) return InputError(project.LineOf("agent.release_keys") + file.error().message);
    // Private key files are refused, so only public halves can reach a package.
    if (file->has_private)
      return InputError(project.LineOf("agent.release_keys") + path +
                        " is a private key: name its public half (NAME.pub) in release_keys, and keep the "
                        "private key out of the project");
    // Duplicates are found by key bytes, not by path, so two different files holding the same key
    // are caught too.
    if (std::find(keys.begin(), keys.end(), file->key.public_key) != keys.end())
      return InputError(project.LineOf("agent.release_keys") + path + " names a key given twice");
    keys.push_back(file->key.public_key);
  }
  return keys;
}

Status AddReleaseOptions(Project& project) {
  // ReleaseVersion is written only when the project's version is positive.
  if (project.ReleaseVersion() > 0)
    project.options[std::string(kReleaseVersionOption)] = std::to_string(project.ReleaseVersion());
  // Agents of the stable channel carry none: their package stays as it was.
  if (!project.channel.empty() && project.channel != kStableChannel)
    project.options[std::string(kChannelOption)] = project.channel;
  // The ReleaseKeys option is set only when keys are listed. Any key that fails to load stops the
  // whole build step.
  if (!project.release_keys.empty()) {
    auto keys = LoadReleaseKeys(project);
    if (!keys) return keys.error();
    project.options[std::string(release::kReleaseKeysOption)] = release::FormatReleaseKeys(*keys);
  }
  if (!project.web_full_setup.empty()) {
    // A full setup hash is meaningful only to a web stub, so it is rejected unless web_setup is
    // set.
    if (!project.web_setup)
      return InputError(project.LineOf("web.full_setup") +
                        "full_setup is for a web stub: set web_setup = yes in [package], or remove it");
    auto digest = Sha256OfFile(std::filesystem::u8path(project.web_full_setup));
    if (!digest) return InputError(project.LineOf("web.full_setup") + digest.error().message);
    // The digest is stored as hex text under FullSetupSHA256.
    project.options[std::string(release::kFullSetupHashOption)] = release::Hex(*digest);
  }
  return Ok();
}

}  // namespace pack
