// Where a PE image keeps its Authenticode signature: the certificate table
// named by the security entry of the PE header's data directory, holding
// WIN_CERTIFICATE records whose PKCS#7 SignedData is the signature. Pure:
// every offset and length comes from an untrusted file and is checked
// against it before use.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "package/byte_source.h"

namespace package {

struct CertificateTable {
  uint64_t offset = 0;  // a file offset (this directory entry holds no RVA)
  uint32_t size = 0;
  uint32_t entry_offset = 0;  // where the header names it: offset, then size
};

// Signatures larger than this are not read; real ones (a certificate chain
// and a timestamp) take some kilobytes.
inline constexpr uint32_t kMaxSignatureSize = 1024 * 1024;

// The certificate table of a PE32 or PE32+ image whose headers lie in its
// first 4 KB; nullopt when the file is no such image, names no table, or the
// table does not lie inside the file.
std::optional<CertificateTable> FindCertificateTable(ByteSource& file);

// The PKCS#7 SignedData of the table's first Authenticode record (revision
// 2.0, type PKCS_SIGNED_DATA); empty when there is none, when a record's
// length leaves the table, or when the signature is above kMaxSignatureSize.
std::vector<uint8_t> ReadSignatureData(ByteSource& file, const CertificateTable& table);

}  // namespace package
