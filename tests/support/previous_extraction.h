// The extraction walk of the stubs that predate LZMA packages (see
// previous_extraction.cpp): what an older stub does with a package.
#pragma once

#include "package/extraction.h"

namespace package {

ExtractResult PreviousExtractPackage(const ExtractRequest& request, ExtractionHost& host);

}  // namespace package
