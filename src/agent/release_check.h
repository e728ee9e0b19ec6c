// The checks of signed releases an agent with release keys makes: the
// signature of an INFO or INFORM file, what the signed INFO file says of
// itself (its stamp, its expiry, the hash of the file it names), and the
// SHA-256 of a fetched file against the signed value. An agent without keys
// passes every check, as before keys existed.
#pragma once

#include <string>
#include <string_view>

#include "util/outcome.h"

class AgentContext;
class AgentHost;

// Done when `content` (the whole file) is signed by one of the agent's keys;
// failed with the refusal's text. `what`: "the INFO file", "the INFORM file".
Outcome CheckSignature(const AgentContext& context, AgentHost& host, std::string_view content,
                       std::string_view what);

// The INFO file just received (its local copy holds `content`): signed, not
// older than the release last acted on, not expired, naming the SHA-256 of
// the file it offers.
Outcome CheckInfoRelease(const AgentContext& context, AgentHost& host, std::string_view content);

// Done when the SHA-256 of `file` equals `expected_hex`.
Outcome CheckSignedHash(AgentHost& host, const std::string& file, std::string_view expected_hex,
                        std::string_view what);

// The notice of an INFORM file without its signature, if it has one.
std::string_view WithoutSignature(std::string_view content);
