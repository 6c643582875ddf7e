#pragma once

#include <cstdint>

#include "schema/field_types.h"
#include "screen/run_state.h"

namespace tabulith {

// The empty entry line that a number is typed over.
inline constexpr Text entryLine = "__________________";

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

// The entry line from the window's first row on, over the first line of
// the choice list built last (which the edit panel's one-row list window
// showed when it opened, and whose nineteenth character stays beside the
// line), with the cursor markers of the two-row window; then the refusal
// message, if any. The console cursor is left at the end of the typed text
// while typing, after the message of a refusal.
void drawEntryLine(const RunState& state);

}  // namespace tabulith
