#pragma once

#include <cstdint>
#include <string>

#include "base/text.h"
#include "schema/game_file.h"
#include "target/target_file.h"

namespace tabulith {

// Whether the open file is version 1.07: the nine letters of signatureText
// and a 0 after them at signatureOffset. A file that ends before that 0 is
// too short, whatever a read past its end gives.
struct SignatureCheck {
  bool matches = false;
  int32_t fileSize = 0;
  Text found;  // the zero-terminated text at signatureOffset (at most 18 bytes)

  // Why it does not match, as one line for standard error naming the file
  // `name`; what was found is shown escaped.
  std::string report(const Text& name = targetFileName) const;
};

// Reads the size, then (when the file is long enough) the text.
SignatureCheck checkSignature(TargetFile& target);

}  // namespace tabulith
