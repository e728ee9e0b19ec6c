// Making a key pair and writing its two files.
#include "keygen.h"

#include <filesystem>

#include "file_io.h"
#include "key_files.h"
#include "output_file.h"
#include "release_crypto.h"

namespace pack {

namespace fs = std::filesystem;

// Stops before generating anything if either file already exists. It then renders both PEM texts
// in memory and stages both files. It commits them in a fixed order and returns the fingerprint of
// the public half.
Result<std::string> WriteKeyPair(const std::string& name) {
  const fs::path private_path = fs::u8path(name + ".key");
  const fs::path public_path = fs::u8path(name + ".pub");
  for (const fs::path& path : {private_path, public_path}) {
    std::error_code ec;
    // symlink_status does not follow links, so a symlink at the path counts as an existing file
    // even when its target is missing.
    if (fs::exists(fs::symlink_status(path, ec)))
      return WriteError("cannot write " + ShownPath(path) +
                        ": the file exists, and keygen never replaces a key (a lost private key cannot be "
                        "made again); choose another NAME");
  }
  // A failure to generate the pair is passed back as it is, before any file is opened.
  auto pair = GenerateKeyPair();
  if (!pair) return pair.error();
  const std::string private_pem = PrivateKeyPem(*pair);
  const std::string public_pem = PublicKeyPem(pair->public_key);
  OutputFile private_file(private_path);
  OutputFile public_file(public_path);
  // Only the private file is restricted to its owner; the public file gets the default readers.
  Status written = private_file.Create(Readers::kOwnerOnly);
  // Each step runs only if every step before it succeeded, so `written` holds the first failure.
  // No file has been committed at this point.
  if (written) written = private_file.Write(private_pem.data(), private_pem.size());
  if (written) written = public_file.Create();
  if (written) written = public_file.Write(public_pem.data(), public_pem.size());
  if (!written) return written.error();
  // The public half first: a failure after it takes it back, so that no
  // NAME.pub stands without its private key.
  if (Status committed = public_file.Commit(); !committed) return committed.error();
  if (Status committed = private_file.Commit(); !committed) {
    std::error_code ignored;
    // The removal's own error is ignored, so the caller sees why the private commit failed, not
    // why the cleanup did.
    fs::remove(public_path, ignored);
    return committed.error();
  }
  // The fingerprint is computed from the public half alone, with SHA-256.
  return release::Fingerprint(pair->public_key, Sha256);
}

}  // namespace pack
