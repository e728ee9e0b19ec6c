// Signed releases, the agent's side.
#include "agent/release_check.h"

#include <algorithm>

#include "agent/agent_context.h"
#include "agent/release_rules.h"
#include "package/release_signature.h"

// Without release keys every content passes. Otherwise the content is split into its signed form.
// Unsigned text and a malformed signature get different refusals. The signing key is then looked
// up by fingerprint, and only a known key is asked to verify the signature.
Outcome CheckSignature(const AgentContext& context, AgentHost& host, std::string_view content,
                       std::string_view what) {
  if (!context.has_release_keys) return Outcome::Done();
  const release::SignedFile file = release::SplitSignedFile(content);
  if (file.form == release::SignedForm::kUnsigned) return Outcome::Failed(UnsignedText(what));
  // Any form the split reports other than signed or unsigned is refused as a bad signature, not as
  // unsigned.
  if (file.form != release::SignedForm::kSigned) return Outcome::Failed(BadSignatureText(what));
  // A key is named by its fingerprint, the SHA-256 of its raw bytes.
  const auto key = std::find_if(context.release_keys.begin(), context.release_keys.end(), [&](const auto& k) {
    // A key whose hash the host cannot compute never matches, so the search moves on to the next
    // key.
    const std::optional<release::Sha256Digest> fingerprint =
        host.Sha256(std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
    return fingerprint && *fingerprint == file.key_fingerprint;
  });
  if (key == context.release_keys.end())
    return Outcome::Failed(UnknownKeyText(what, release::Hex(file.key_fingerprint)));
  // The signature covers only the signed bytes, so the signature line itself is not part of what
  // is verified.
  if (!host.VerifySignature(*key, file.signed_bytes, file.signature))
    return Outcome::Failed(BadSignatureText(what));
  return Outcome::Done();
}

// The signature is checked first. Then the stamps, expiry and hash come from the settings and the
// host clock, and go to InfoReleaseRefusal. An empty refusal means Done.
Outcome CheckInfoRelease(const AgentContext& context, AgentHost& host, std::string_view content) {
  if (!context.has_release_keys) return Outcome::Done();
  if (Outcome signature = CheckSignature(context, host, content, "the INFO file"); !signature.done())
    return signature;
  const AgentSettings& settings = context.settings;
  SignedInfoFacts facts;
  facts.info_stamp = settings.InfoStamp();
  facts.acted_stamp = settings.Stamp();
  facts.expires = settings.Expires();
  facts.now_utc = host.UnixTime();
  facts.inform = settings.InformMode();
  // The hash is kept in a local string because facts.hash_hex is only a view of it, and it must
  // outlive the call to InfoReleaseRefusal.
  const std::string hash = facts.inform ? settings.Sha256OfInformFile() : settings.Sha256OfUpdateFile();
  facts.hash_hex = hash;
  const std::string refusal = InfoReleaseRefusal(facts);
  return refusal.empty() ? Outcome::Done() : Outcome::Failed(refusal);
}

Outcome CheckSignedHash(AgentHost& host, const std::string& file, std::string_view expected_hex,
                        std::string_view what) {
  const std::optional<release::Sha256Digest> digest = host.Sha256OfFile(file);
  const auto expected = release::ParseHex(expected_hex, release::kSha256Size);
  // A file the host cannot hash, a value that does not parse as kSha256Size bytes, and differing
  // bytes all give the same refusal.
  if (!digest || !expected || !std::equal(digest->begin(), digest->end(), expected->begin()))
    return Outcome::Failed(WrongHashText(what));
  return Outcome::Done();
}

std::string_view WithoutSignature(std::string_view content) {
  const release::SignedFile file = release::SplitSignedFile(content);
  // Unsigned or malformed content is returned unchanged.
  if (file.form != release::SignedForm::kSigned) return content;
  // The line end before the signature belongs to the signed form, not to the
  // notice (the builder signs a notice that does not end with one).
  std::string_view notice = file.signed_bytes;
  // Only one CRLF is taken off. For example, "Hi\r\n" followed by the signature gives "Hi".
  if (notice.ends_with("\r\n")) notice.remove_suffix(2);
  return notice;
}
