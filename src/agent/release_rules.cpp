// The refusals of signed releases.
#include "agent/release_rules.h"

#include "agent/settings_rules.h"
#include "util/string_ops.h"

// The checks run in order, first the stamp, then the expiry, then the hash, and the first that
// fails gives the text. Equal stamps pass. An expires value of 0 means no expiry, and a now equal
// to expires is already expired.
std::string InfoReleaseRefusal(const SignedInfoFacts& facts) {
  if (facts.info_stamp < facts.acted_stamp)
    return Concat({"the INFO file is older than the release last acted on (Stamp ",
                   std::to_string(facts.info_stamp), " is below ", std::to_string(facts.acted_stamp), ")"});
  if (facts.expires > 0 && facts.now_utc >= facts.expires)
    return Concat(
        {"the INFO file expired on ", ReadableTime(facts.expires + kUnixEpochInAgentSeconds), " UTC"});
  if (facts.hash_hex.empty())
    return Concat({"the INFO file names no SHA-256 of the ", facts.inform ? "INFORM" : "update", " file"});
  return {};
}

std::string UnsignedText(std::string_view what) { return Concat({what, " is not signed"}); }

std::string BadSignatureText(std::string_view what) { return Concat({what, "'s signature is not valid"}); }

// The fingerprint appears in the text as given, for example the hex of the SHA-256 of the signer's
// key.
std::string UnknownKeyText(std::string_view what, std::string_view fingerprint) {
  return Concat({what, " is signed with a key this agent does not carry (", fingerprint, ")"});
}

std::string WrongHashText(std::string_view what) {
  return Concat({what, "'s SHA-256 differs from the signed value"});
}
