// Reading the INFORM file.
#include "agent/inform_file.h"

#include "util/scrambled.h"
#include "util/string_ops.h"

InformFile ParseInformFile(std::string_view content) {
  std::string text = TextAfter(ScrambleText(content), "|");  // field 0 is dropped
  InformFile file;
  file.token_field = TextBefore(text, "|");
  text = TextAfter(text, "|");
  // Skips fields 2 and 3. Each TextAfter cuts at the next separator, so the body keeps any
  // separators after them.
  for (int field = 2; field <= 3; ++field) text = TextAfter(text, "|");
  file.body = std::move(text);
  return file;
}
