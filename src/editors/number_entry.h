#pragma once

#include <cstdint>

#include "console/console.h"
#include "schema/field_types.h"

namespace tabulith {

// The empty entry line that a number is typed over.
inline constexpr Text entryLine = "__________________";

// How a number entry ended.
struct NumberOutcome {
  enum Kind : uint8_t {
    confirmed,  // Enter on a number in range: `value` holds it
    cancelled,  // Esc
    tooLarge,   // Enter on a number above the range
    tooSmall,   // Enter on a number below the range
  };
  Kind kind;
  int32_t value;
};

// Reads a signed decimal number on the entry line at the console cursor,
// starting from `initial`. Digits are taken while the text is shorter than
// the bound's text (the minimum's when it starts with "-", else the
// maximum's); "-" only on an empty line and when negatives are allowed.
// Enter or Esc ends it.
NumberOutcome readNumber(Console& console, const Text& initial, NumberRange range);

// For a number refused as too large or too small: its message at the
// console cursor, then a wait for any key. Nothing for the other outcomes.
void showRefusal(Console& console, NumberOutcome::Kind outcome);

}  // namespace tabulith
