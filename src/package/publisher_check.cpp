// The publisher check on Windows.
#include "package/publisher_check.h"

#include "package/file_source_win32.h"
#include "package/pe_certificate.h"
#include "package/signature_win32.h"
#include "util/path_ops.h"
#include "util/trace.h"

namespace {

// Only the presence of a certificate table is tested, not its validity, so an expired or altered
// running program still demands a matching publisher.
bool CarriesSignature(const std::string& path) {
  Win32FileSource file(Win32FileSource::OpenShared(path));
  return package::FindCertificateTable(file).has_value();
}

}  // namespace

Outcome CheckPublisher(const std::string& running_program, const std::string& fetched_file,
                       const std::string& refusal_text) {
  const bool running_signed = CarriesSignature(running_program);
  // An unsigned program asks nothing of the system's trust functions.
  const SignerIdentity running = running_signed ? ReadSignerIdentity(running_program) : SignerIdentity();
  const FileSignature fetched = running_signed ? VerifyFileSignature(fetched_file) : FileSignature();
  const PublisherVerdict verdict = JudgePublisher(running_signed, running, fetched);
  // The trace line is written before the verdict is acted on, so allowed and refused files both
  // leave a reason.
  TraceStep({" ", PublisherTraceText(fetched_file, verdict, running, fetched)});
  // Only the three refusing verdicts reach the failure, whose text shows just the name part of the
  // fetched path.
  if (!Refused(verdict)) return Outcome::Done();
  return Outcome::Failed(
      PublisherRefusalText(refusal_text, FileNamePart(fetched_file), verdict, running, fetched));
}
