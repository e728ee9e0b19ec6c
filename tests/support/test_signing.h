// Signing test files with the test PKI of tests/sign/test-pki.sh from a test
// program under Wine: the script runs as a Linux program, which Wine starts
// but cannot wait for, so the signed file is awaited on disk.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "programs.h"
#include "wine_paths.h"

namespace fixture {

// The PKI's state folder, as Windows programs see it.
inline std::filesystem::path SigningState() { return BuildDir() + "\\sign-pki"; }

// Why the signature tests cannot run here (no root to trust the test CA, a
// tool missing); empty when they can.
inline std::string SigningSkipReason() {
  if (std::filesystem::exists(SigningState() / "ca-installed")) return "";
  const std::string reason = ReadAll(SigningState() / "skipped");
  return reason.empty() ? "the test PKI is not set up (the sign_pki fixture did not run)" : reason;
}

// A path under Z: (the Linux root) in its Linux form.
inline std::string LinuxPath(const std::string& windows_path) {
  std::string path = windows_path.substr(windows_path.size() >= 2 && windows_path[1] == ':' ? 2 : 0);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Signs `in` as `signer` (a, a-renewed, b, a-expired, a-forged) into `out`;
// both must lie on drive Z:. False with the signing tool's words in `error`.
inline bool SignFile(const std::string& signer, const std::filesystem::path& in,
                     const std::filesystem::path& out, std::string& error) {
  const char* source = std::getenv("DUNVEX_SOURCE_DIR");
  const char* build = std::getenv("DUNVEX_BUILD_DIR");
  if (!source || !build) {
    error = "DUNVEX_SOURCE_DIR and DUNVEX_BUILD_DIR are not set";
    return false;
  }
  std::filesystem::remove(out);
  const std::filesystem::path failed = out.string() + ".failed";
  std::filesystem::remove(failed);
  std::string line = "/bin/sh \"" + std::string(source) + "/tests/sign/test-pki.sh\" sign \"" + build +
                     "\" " + signer + " \"" + LinuxPath(in.string()) + "\" \"" + LinuxPath(out.string()) +
                     "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    error = "cannot start the signing script";
    return false;
  }
  // Wine hands out no handles for a Linux process; close what there is.
  if (process.hProcess) ::CloseHandle(process.hProcess);
  if (process.hThread) ::CloseHandle(process.hThread);
  // The script renames the signed file into place when it is complete.
  if (!WaitFor([&] { return std::filesystem::exists(out) || std::filesystem::exists(failed); }, 60000)) {
    error = "the signing script did not finish";
    return false;
  }
  if (std::filesystem::exists(failed)) {
    error = ReadAll(failed);
    return false;
  }
  return true;
}

// As SignFile, and "a-altered": A's signature with a byte of the stub
// changed afterwards, which the package checksum leaves out.
inline bool SignFileAs(const std::string& signer, const std::filesystem::path& in,
                       const std::filesystem::path& out, std::string& error) {
  const bool altered = signer == "a-altered";
  if (!SignFile(altered ? "a" : signer, in, out, error)) return false;
  if (altered) {
    std::fstream file(out, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(100);
    file.put('\x5A');
  }
  return true;
}

}  // namespace fixture
