// The Authenticode signature of a setup file as "dunvex-pack info" tells it:
// who signed it, read from the signature's own certificates. Nothing is
// verified here; osslsigncode verify or signtool verify /pa does that.
#pragma once

#include <span>
#include <string>

#include "package/byte_source.h"

namespace pack {

struct SignerNames {
  std::string subject;  // "CN=..., O=..., C=..." as Windows shows names
  std::string issuer;
};

// The signer's names from a PKCS#7 SignedData; false with the reason when
// the signature cannot be read or names no certificate it carries.
bool ReadSignerNames(std::span<const uint8_t> signed_data, SignerNames& names, std::string& error);

// "not signed", "signed by SUBJECT (issued by ISSUER; not verified here)" or
// why the signature cannot be read.
std::string SignatureSummary(ByteSource& file);

}  // namespace pack
