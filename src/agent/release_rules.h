// What an agent that carries release keys refuses, and how it says so: the
// checks of a signed INFO file beyond its signature (its stamp, its expiry,
// the hash of what it names), and the texts of every refusal. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Seconds from the agent's clock's day 0 (30 December 1899) to 1970.
inline constexpr int64_t kUnixEpochInAgentSeconds = 25569LL * 86400;

// The INFO file's own fields, as signed.
struct SignedInfoFacts {
  int32_t info_stamp = 0;
  int32_t acted_stamp = 0;  // the ".original" file's Stamp: the release last acted on
  int64_t expires = 0;      // seconds since 1970, UTC; 0: no expiry
  int64_t now_utc = 0;
  bool inform = false;        // inform mode: the hash is that of the INFORM file
  std::string_view hash_hex;  // SHA256OfUpdateFile, or SHA256OfInformFile in inform mode
};

// Empty when the INFO file may be acted on; else why not (the text of the
// agent log's "ERROR: " line).
std::string InfoReleaseRefusal(const SignedInfoFacts& facts);

// The refusals of a signed file (`what`: "the INFO file", "the INFORM
// file").
std::string UnsignedText(std::string_view what);
std::string BadSignatureText(std::string_view what);
std::string UnknownKeyText(std::string_view what, std::string_view fingerprint);
// A fetched file whose SHA-256 is not the signed one (`what`: "the update
// file").
std::string WrongHashText(std::string_view what);
