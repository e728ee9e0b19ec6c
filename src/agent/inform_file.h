// The INFORM file of inform mode: a "|"-separated record, scrambled or
// plain, whose second field is the product token in its stored form and
// whose body (everything after the fourth separator) is the publisher's
// notice. Pure.
#pragma once

#include <string>
#include <string_view>

struct InformFile {
  std::string token_field;  // the token as stored (compare stored forms)
  std::string body;         // may contain further separators
};

// "ParseInformFile": a text starting with "Scrambled=01" is decoded first;
// fields are cut at the first "|" each time, and with fewer than four
// separators the body is empty (with fewer than two, the token too).
InformFile ParseInformFile(std::string_view content);
