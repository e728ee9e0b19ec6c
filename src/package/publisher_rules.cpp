// The publisher rule and its texts.
#include "package/publisher_rules.h"

#include "util/string_ops.h"

namespace {

// Counted in output characters; longer names are cut and marked with "...".
constexpr size_t kShownNameLimit = 200;

// A signer with no readable subject is still shown by a fixed phrase, so a message never holds an
// empty publisher.
std::string Named(const SignerIdentity& signer) {
  return signer.subject_text.empty() ? std::string("(a certificate without a name)")
                                     : ShownName(signer.subject_text);
}

// Empty for the two verdicts that allow the file.
std::string Reason(PublisherVerdict verdict, const FileSignature& fetched) {
  switch (verdict) {
    case PublisherVerdict::kNotSigned:
      return "It is not signed.";
    case PublisherVerdict::kNotValid:
      return Concat({"Its signature is not valid: ", ShownName(fetched.reason), "."});
    case PublisherVerdict::kOtherPublisher:
      return Concat({"It is signed by ", Named(fetched.signer), "."});
    case PublisherVerdict::kNotDemanded:
    case PublisherVerdict::kSamePublisher:
      break;
  }
  return "";
}

}  // namespace

// Emptiness is checked on `a` only, and equality then makes the matching value of `b` non-empty
// too, so two unreadable identities never match. Example: subject A, issuer CA, key a against A,
// CA2, key x fails both tests.
bool SamePublisher(const SignerIdentity& a, const SignerIdentity& b) {
  const bool same_names =
      !a.subject.empty() && !a.issuer.empty() && a.subject == b.subject && a.issuer == b.issuer;
  const bool same_key = !a.public_key.empty() && a.public_key == b.public_key;
  return same_names || same_key;
}

PublisherVerdict JudgePublisher(bool running_signed, const SignerIdentity& running,
                                const FileSignature& fetched) {
  // An unsigned running program allows everything, whatever the fetched file's state.
  if (!running_signed) return PublisherVerdict::kNotDemanded;
  switch (fetched.state) {
    case SignatureState::kUnsigned:
      return PublisherVerdict::kNotSigned;
    case SignatureState::kInvalid:
      return PublisherVerdict::kNotValid;
    case SignatureState::kValid:
      break;
  }
  // A running program whose signer cannot be read matches nobody.
  return SamePublisher(running, fetched.signer) ? PublisherVerdict::kSamePublisher
                                                : PublisherVerdict::kOtherPublisher;
}

std::string PublisherRefusalText(std::string_view text, std::string_view file_name, PublisherVerdict verdict,
                                 const SignerIdentity& running, const FileSignature& fetched) {
  // Each inserted value passes ShownName first, which turns '<' into '(', so an inserted name
  // cannot hold a placeholder that a later replacement would fill.
  std::string message = ReplaceStr(text, "<FILE>", ShownName(file_name));
  message = ReplaceStr(message, "<PUBLISHER>", Named(running));
  return ReplaceStr(message, "<REASON>", Reason(verdict, fetched));
}

std::string PublisherTraceText(std::string_view file, PublisherVerdict verdict, const SignerIdentity& running,
                               const FileSignature& fetched) {
  const std::string head = Concat({"CheckPublisher: ", file, ": "});
  switch (verdict) {
    case PublisherVerdict::kNotDemanded:
      return Concat({head, "nothing demanded (this program is not signed)"});
    case PublisherVerdict::kSamePublisher:
      return Concat({head, "signed by ", Named(fetched.signer), ", the publisher of this program"});
    case PublisherVerdict::kNotSigned:
    case PublisherVerdict::kNotValid:
    case PublisherVerdict::kOtherPublisher:
      break;
  }
  // Refusals name the expected signer and its issuer, so the trace shows what the fetched file was
  // measured against.
  return Concat({head, "REFUSED: ", Reason(verdict, fetched), " Expected: ", Named(running), " (issued by ",
                 ShownName(running.issuer_text), ")"});
}

std::string ShownName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    // The limit is checked before each character, so a name of exactly 200 characters stays whole
    // and only longer ones end in "...".
    if (shown.size() >= kShownNameLimit) {
      shown += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // "<" and "\" begin the tags of a message text.
    if (c == '<')
      shown += '(';
    else if (c == '>')
      shown += ')';
    else if (c == '\\')
      shown += '/';
    else if (byte < 0x20 || byte == 0x7F)
      shown += ' ';
    else
      shown += c;
  }
  return shown;
}
