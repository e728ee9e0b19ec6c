// Planning the agent copy of a setup file.
#include "package/agent_copy.h"

#include "package/package_format.h"
#include "package/pe_certificate.h"

namespace package {
namespace {

HeaderPatch TwoWords(uint64_t offset, uint32_t first, uint32_t second) {
  HeaderPatch patch;
  patch.offset = offset;
  StoreLE32(patch.bytes.data(), first);
  StoreLE32(patch.bytes.data() + 4, second);
  return patch;
}

}  // namespace

AgentCopyLayout PlanAgentCopy(ByteSource& setup, uint64_t lists_end) {
  static_assert(kPackageEndLowOffset == kPackageEndHighOffset + 4);
  AgentCopyLayout layout;
  layout.package_end = lists_end + kTrailerSize;
  const uint64_t aligned = (layout.package_end + 7) / 8 * 8;
  const std::optional<CertificateTable> table = FindCertificateTable(setup);
  // Signing tools append the table after the package and name it in the
  // header, which lies inside the copied head.
  const bool carried = table && table->offset >= PackageEnd(setup) && table->entry_offset + 8 <= lists_end &&
                       aligned <= UINT32_MAX - table->size;
  if (!carried) {
    layout.patches.push_back(TwoWords(kPackageEndHighOffset, 0, 0));
    return layout;
  }
  layout.table_offset = aligned;
  layout.table_source = table->offset;
  layout.table_size = table->size;
  layout.patches.push_back(TwoWords(kPackageEndHighOffset, static_cast<uint32_t>(layout.package_end >> 32),
                                    static_cast<uint32_t>(layout.package_end)));
  layout.patches.push_back(TwoWords(table->entry_offset, static_cast<uint32_t>(aligned), table->size));
  return layout;
}

}  // namespace package
