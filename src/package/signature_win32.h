// Authenticode signatures read and judged with the system's own trust
// functions (WinVerifyTrust of wintrust.dll, the certificate functions of
// crypt32.dll), both bound from the system folder on first use: the stub
// imports neither.
#pragma once

#include <string>

#include "package/publisher_rules.h"

// Whether the file at `path` is validly signed, and by whom. Valid means:
// the file is what its signer signed, and the signing certificate leads to
// a trusted root, is meant for code signing, was within its validity when
// the file was signed (the timestamp's time, else now) and is not known to
// be revoked. Nothing here waits for the network: revocation is judged from
// what the system has cached, and an unknown status passes.
FileSignature VerifyFileSignature(const std::string& path);

// The signer named in the signature of the file at `path`, whether or not
// the file still matches it (an installed copy of a signed program differs
// from what was signed); unknown when the file carries no signature that
// names one.
SignerIdentity ReadSignerIdentity(const std::string& path);
