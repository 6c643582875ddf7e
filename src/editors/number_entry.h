#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// The empty entry line that a number is typed over.
inline constexpr Text entryLine = "__________________";

inline constexpr Text canceledMessage = "Canceled";
inline constexpr Text tooLargeMessage = "Value too large!";
inline constexpr Text tooSmallMessage = "Value too small!";

// Reads a signed decimal number on the entry line at the console cursor,
// starting from `initial`. Digits are taken while the text is shorter than
// the bound's text (the minimum's when it starts with "-", else the
// maximum's); "-" only on an empty line and when negatives are allowed.
// Enter or Esc ends it. Leaves in state.editMessage the empty text when the
// number is in minimum..maximum, else "Canceled", "Value too large!" or
// "Value too small!".
int32_t readNumber(RunState& state, const Text& initial, int32_t minimum, int32_t maximum);

}  // namespace tabulith
