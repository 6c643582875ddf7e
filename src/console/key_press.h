#pragma once

#include <cstdint>

#include "console/console.h"

namespace tabulith {

// One key, whole: a character's code, or the scan code of a key without a
// character (which the console hands out as a 0 and then the scan code).
struct KeyPress {
  uint8_t code = 0;
  bool scanCode = false;  // a key without a character: `code` is its scan code
};

// Reads one key from `console`: one code, or a 0 and the scan code after it.
KeyPress readKeyPress(Console& console);

}  // namespace tabulith
