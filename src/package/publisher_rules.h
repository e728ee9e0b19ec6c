// Whether a setup file the program fetched comes from the program's own
// publisher: the decision over small values describing Authenticode
// signatures, and the texts that explain it. Pure, so the host build tests
// the rule; signature_win32.h fills the values with the system's trust
// functions and publisher_check.h puts the two together.
#pragma once

#include <string>
#include <string_view>

// The certificate that signed a file, as far as the publisher rule needs it.
struct SignerIdentity {
  std::string subject;       // the encoded (DER) subject name
  std::string issuer;        // the encoded issuer name
  std::string public_key;    // the key's algorithm, parameters and bits
  std::string subject_text;  // readable, for messages and the trace
  std::string issuer_text;

  bool Known() const { return !subject.empty() || !public_key.empty(); }
};

enum class SignatureState {
  kUnsigned,  // no signature at all
  kInvalid,   // a signature the system does not accept (see `reason`)
  kValid,     // the file is what its signer signed, and the signer is trusted
};

struct FileSignature {
  SignatureState state = SignatureState::kUnsigned;
  SignerIdentity signer;  // known whenever the signature names one
  std::string reason;     // why it is not valid
};

// The same publisher: the same subject name issued by the same issuer name
// (a renewed certificate, even with a new key), or the same public key (the
// same key, whoever certified it). Names compare as encoded, byte for byte.
bool SamePublisher(const SignerIdentity& a, const SignerIdentity& b);

enum class PublisherVerdict {
  kNotDemanded,     // the running program is not signed: anything runs, as ever
  kSamePublisher,   // validly signed by the running program's publisher
  kNotSigned,       // refused: no signature
  kNotValid,        // refused: a signature the system does not accept
  kOtherPublisher,  // refused: validly signed, by someone else
};

// `running_signed`: the running program carries a signature (a certificate
// table). Its own validity is not asked for: an expired certificate or the
// changed bytes of an installed copy must not switch the demand off; its
// signer is what a fetched file must match.
PublisherVerdict JudgePublisher(bool running_signed, const SignerIdentity& running,
                                const FileSignature& fetched);

inline bool Refused(PublisherVerdict verdict) {
  return verdict != PublisherVerdict::kNotDemanded && verdict != PublisherVerdict::kSamePublisher;
}

// The message shown when a fetched file is refused, in the tag language of
// message boxes. Placeholders: <FILE> (the file's name), <PUBLISHER> (the
// running program's signer), <REASON> (one sentence: not signed, signature
// not valid and why, signed by whom).
inline constexpr char kWrongPublisherText[] =
    "The setup file <FILE> is not signed by the publisher of this program,<P><PUBLISHER>.<P><P><REASON><P><P>"
    "It was not run.";
std::string PublisherRefusalText(std::string_view text, std::string_view file_name, PublisherVerdict verdict,
                                 const SignerIdentity& running, const FileSignature& fetched);

// One line for the trace and the agent log (without the process id).
std::string PublisherTraceText(std::string_view file, PublisherVerdict verdict, const SignerIdentity& running,
                               const FileSignature& fetched);

// A certificate name made safe to show in a message box: no tags, no
// control characters, at most 200 characters.
std::string ShownName(std::string_view name);
