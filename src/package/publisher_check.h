// The publisher check before a fetched setup file runs: a signed program
// runs only setup files validly signed by its own publisher; an unsigned
// program runs what it ran before.
#pragma once

#include <string>

#include "package/publisher_rules.h"
#include "util/outcome.h"

// Done when `fetched_file` may run: the running program (at
// `running_program`) carries no signature, or the fetched file is validly
// signed by the same publisher (SamePublisher). Otherwise failed with
// `refusal_text` (placeholders as in PublisherRefusalText) for the user.
// Writes a trace line that says why either way; the caller deletes what it
// fetched, tells the user and, in the agent, logs the failure's text.
Outcome CheckPublisher(const std::string& running_program, const std::string& fetched_file,
                       const std::string& refusal_text = kWrongPublisherText);
