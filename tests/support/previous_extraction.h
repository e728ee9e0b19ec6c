// The extraction walk of the stubs that predate LZMA packages (see
// previous_extraction.cpp): what an older stub does with a package.
#pragma once

#include <string>

#include "package/extraction.h"

namespace package {

// The result as those stubs gave it.
struct PreviousExtractResult {
  bool verdict = false;
  std::string engine_command;
  bool cancelled = false;
  int write_errors = 0;
  std::string failure;
};

PreviousExtractResult PreviousExtractPackage(const ExtractRequest& request, ExtractionHost& host);

}  // namespace package
