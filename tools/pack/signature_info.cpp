// Reading the signer's names out of an Authenticode signature.
#include "signature_info.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "der_reader.h"
#include "package/pe_certificate.h"

namespace pack {
namespace {

// Content type of a PKCS#7 SignedData; any other type is refused.
constexpr char kSignedDataOid[] = "1.2.840.113549.1.7.2";
// Longest name text kept before "..." is added.
constexpr size_t kNameLimit = 1024;

struct AttributeName {
  const char* oid;
  const char* name;
};
// The short names Windows uses; others show as "OID.n.n.n".
constexpr AttributeName kAttributeNames[] = {{"2.5.4.3", "CN"},
                                             {"2.5.4.6", "C"},
                                             {"2.5.4.7", "L"},
                                             {"2.5.4.8", "S"},
                                             {"2.5.4.9", "STREET"},
                                             {"2.5.4.10", "O"},
                                             {"2.5.4.11", "OU"},
                                             {"2.5.4.12", "T"},
                                             {"2.5.4.5", "SERIALNUMBER"},
                                             {"1.2.840.113549.1.9.1", "E"},
                                             {"0.9.2342.19200300.100.1.25", "DC"}};

// Control characters (below 0x20, and DEL), surrogate halves and values above 0x10FFFF become '?'.
// For example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x20 || code == 0x7F || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) {
    out += '?';
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A directory string as UTF-8, with control characters and broken
// sequences shown as "?".
std::string ValueText(const DerElement& value) {
  std::string text;
  const std::span<const uint8_t> bytes = value.content;
  switch (value.tag) {
    case der_tag::kBmpString:
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        AppendUtf8(text, uint32_t{bytes[i]} << 8 | bytes[i + 1]);
      return text;
    case der_tag::kUniversalString:
      // UniversalString is read as big-endian 4-byte units. Trailing bytes that do not fill a unit
      // are ignored.
      for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        AppendUtf8(text, uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 |
                             uint32_t{bytes[i + 2]} << 8 | bytes[i + 3]);
      return text;
    case der_tag::kTeletexString:  // read as Latin-1, as most writers meant it
      for (const uint8_t byte : bytes) AppendUtf8(text, byte);
      return text;
    case der_tag::kUtf8String:
    case der_tag::kPrintableString:
    // These three tags are decoded as UTF-8 below. Printable and IA5 text is ASCII, which UTF-8
    // decoding leaves unchanged.
    case der_tag::kIa5String:
      break;
    default:
      // Any other string type shows only its length, for example "#12 bytes".
      return "#" + std::to_string(bytes.size()) + " bytes";
  }
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t lead = bytes[i];
    // A continuation byte or a lead of 0xF8 or above gets 4, which the check below always marks as
    // broken.
    const size_t extra = lead < 0x80             ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F and 0x07 for 2, 3 and 4 bytes.
    // For example, C3 A9 gives 3, then (3 << 6) | 0x29, which is 0xE9.
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    // The comparison with the bytes left makes sure all continuation bytes exist before any of
    // them is read.
    bool sound = extra < 4 && extra < bytes.size() - i;
    for (size_t k = 1; sound && k <= extra; ++k) {
      sound = (bytes[i + k] & 0xC0) == 0x80;
      code = code << 6 | (bytes[i + k] & 0x3Fu);
    }
    AppendUtf8(text, sound ? code : uint32_t{'?'});
    // A broken sequence yields one '?' and skips just its lead byte, so decoding starts again at
    // the next byte.
    i += sound ? extra + 1 : 1;
  }
  return text;
}

// A Name (a sequence of sets of type and value) as Windows shows it: the
// last part first, parts joined by ", ", several values of one part by " + ".
std::optional<std::string> NameText(const DerElement& name) {
  if (name.tag != der_tag::kSequence) return std::nullopt;
  std::vector<std::string> parts;
  DerReader rdns(name.content);
  while (!rdns.AtEnd()) {
    const std::optional<DerElement> rdn = rdns.Next(der_tag::kSet);
    // Any malformed set, attribute, type or value makes the whole name unreadable, rather than
    // shown in part.
    if (!rdn) return std::nullopt;
    std::string part;
    DerReader attributes(rdn->content);
    while (!attributes.AtEnd()) {
      const std::optional<DerElement> attribute = attributes.Next(der_tag::kSequence);
      if (!attribute) return std::nullopt;
      DerReader fields(attribute->content);
      const std::optional<DerElement> type = fields.Next(der_tag::kObjectId);
      const std::optional<DerElement> value = fields.Next();
      if (!type || !value) return std::nullopt;
      const std::string oid = ObjectIdText(type->content);
      std::string label = "OID." + oid;
      // An OID not in the table keeps its "OID." label.
      for (const AttributeName& known : kAttributeNames)
        if (oid == known.oid) label = known.name;
      part += (part.empty() ? "" : " + ") + label + "=" + ValueText(*value);
    }
    parts.push_back(part);
  }
  std::string text;
  // Parts are joined last first. For example, sets C=US, O=Org, CN=Signer read as "CN=Signer,
  // O=Org, C=US".
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) text += (text.empty() ? "" : ", ") + *part;
  if (text.size() > kNameLimit) text = text.substr(0, kNameLimit) + "...";
  return text;
}

// Stores the reason and returns false, so a caller can write `return Fail(...)`.
bool Fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The first element inside `outer` when it has `tag`.
std::optional<DerElement> First(const std::optional<DerElement>& outer, uint8_t tag) {
  // Gives nullopt when outer is absent or when its first element does not have the tag.
  return outer ? DerReader(outer->content).Next(tag) : std::nullopt;
}

// What names a certificate: its issuer and serial number, as a signer names
// its own, and its subject.
struct CertificateNames {
  std::optional<DerElement> issuer, serial, subject;
};

// TBSCertificate { [0] version, serial, algorithm, issuer, validity,
// subject, ... } inside Certificate { TBSCertificate, ... }.
CertificateNames NamesOf(const DerElement& certificate) {
  // The TBSCertificate is the first sequence in the certificate. When it is missing, the reader is
  // empty and every read below fails.
  DerReader fields(First(certificate, der_tag::kSequence).value_or(DerElement{}).content);
  CertificateNames names;
  // The optional [0] version comes first; its result is not used.
  fields.Next(der_tag::Context(0));
  names.serial = fields.Next(der_tag::kInteger);
  // The algorithm and validity sequences must be present between the names. If either is missing,
  // the result is empty names, which the caller reports as a damaged certificate.
  if (!fields.Next(der_tag::kSequence)) return {};
  names.issuer = fields.Next(der_tag::kSequence);
  if (!fields.Next(der_tag::kSequence)) return {};
  names.subject = fields.Next(der_tag::kSequence);
  return names;
}

}  // namespace

bool ReadSignerNames(std::span<const uint8_t> signed_data, SignerNames& names, std::string& error) {
  // ContentInfo { signedData, [0] SignedData }.
  DerReader outer(signed_data);
  const std::optional<DerElement> content_info = outer.Next(der_tag::kSequence);
  if (!content_info) return Fail(error, "it is no DER structure");
  DerReader info(content_info->content);
  const std::optional<DerElement> type = info.Next(der_tag::kObjectId);
  if (!type || ObjectIdText(type->content) != kSignedDataOid)
    return Fail(error, "it is no PKCS#7 SignedData");
  // The SignedData sequence sits inside the explicit [0] wrapper of the ContentInfo.
  const std::optional<DerElement> body = First(info.Next(der_tag::Context(0)), der_tag::kSequence);
  // SignedData { version, digest algorithms, content, [0] certificates,
  // [1] CRLs, signer infos }.
  DerReader fields(body.value_or(DerElement{}).content);
  // The version, the digest algorithm set and the encapsulated content must all be present before
  // the certificates can be reached.
  if (!body || !fields.Next(der_tag::kInteger) || !fields.Next(der_tag::kSet) ||
      !fields.Next(der_tag::kSequence))
    return Fail(error, "its SignedData is damaged");
  const std::optional<DerElement> certificates = fields.Next(der_tag::Context(0));
  // Any CRLs are skipped; only the signer infos after them are read.
  fields.Next(der_tag::Context(1));
  // The first signer { version, { issuer, serial number }, ... }.
  const std::optional<DerElement> signer = First(fields.Next(der_tag::kSet), der_tag::kSequence);
  if (!signer) return Fail(error, "it has no signer");
  DerReader signer_fields(signer->content);
  const std::optional<DerElement> issuer_and_serial =
      signer_fields.Next(der_tag::kInteger) ? signer_fields.Next(der_tag::kSequence) : std::nullopt;
  DerReader wanted(issuer_and_serial.value_or(DerElement{}).content);
  const std::optional<DerElement> wanted_issuer = wanted.Next(der_tag::kSequence);
  const std::optional<DerElement> wanted_serial = wanted.Next(der_tag::kInteger);
  if (!wanted_issuer || !wanted_serial)
    return Fail(error, "its signer is not named by issuer and serial number");
  if (!certificates) return Fail(error, "it carries no certificates");
  DerReader list(certificates->content);
  while (!list.AtEnd()) {
    // Each certificate up to the signer's must parse. A damaged certificate ends the search, even
    // when a later certificate is the signer's.
    const std::optional<DerElement> certificate = list.Next(der_tag::kSequence);
    const CertificateNames candidate = certificate ? NamesOf(*certificate) : CertificateNames{};
    if (!candidate.serial || !candidate.issuer || !candidate.subject)
      return Fail(error, "a certificate is damaged");
    // Whole encodings (tag, length and content) are compared byte for byte, so the signer's
    // certificate is found without decoding the names.
    if (!SameBytes(candidate.serial->whole, wanted_serial->whole) ||
        !SameBytes(candidate.issuer->whole, wanted_issuer->whole))
      continue;
    const std::optional<std::string> subject_text = NameText(*candidate.subject);
    const std::optional<std::string> issuer_text = NameText(*candidate.issuer);
    if (!subject_text || !issuer_text) return Fail(error, "the signer's certificate has a damaged name");
    names.subject = *subject_text;
    names.issuer = *issuer_text;
    return true;
  }
  return Fail(error, "it does not carry its signer's certificate");
}

// Gives one line of text: "not signed", an unreadable table or signature with its reason, or the
// signer and issuer names. The signature itself is never verified.
std::string SignatureSummary(ByteSource& file) {
  const std::optional<package::CertificateTable> table = package::FindCertificateTable(file);
  if (!table) return "not signed";
  const std::vector<uint8_t> data = package::ReadSignatureData(file, *table);
  // Empty data means a certificate table exists but no signature could be read from it.
  if (data.empty()) return "a certificate table without a readable Authenticode signature";
  SignerNames names;
  std::string error;
  if (!ReadSignerNames(data, names, error)) return "a signature that cannot be read: " + error;
  return "signed by " + names.subject + " (issued by " + names.issuer + "; not verified here)";
}

}  // namespace pack
