#pragma once

#include <cstdint>

#include "base/text.h"
#include "schema/field_types.h"

namespace tabulith {

// One key typed on the entry line `typed` of a number in `range`. Digits
// are taken while the text is shorter than the bound's text (the minimum's
// when it starts with "-", else the maximum's); "-" only on an empty line
// and when negatives are allowed; Backspace drops the last character. Any
// other key changes nothing. True when the line changed.
bool typeIntoEntry(Text& typed, NumberRange range, uint8_t key);

// The number on the entry line once Enter ends it, and where it lies
// against the range: `value` is the number when it is inside. The line
// may start as anything its editor put there; whatever it holds beyond
// the digits reads as the number so far.
struct EnteredNumber {
  RangeCheck check;
  int32_t value;
};
EnteredNumber enteredNumber(const Text& typed, NumberRange range);

}  // namespace tabulith
