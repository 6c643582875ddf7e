/*
 * Joins a 0 and its scan code into one key.
 */
#include "console/key_press.h"

namespace tabulith {

KeyPress readKeyPress(Console& console) {
  const uint8_t code = console.readKey();
  if (code != 0) return {code, false};
  // F1, sent as 0 then 59, gives {59, true}.
  return {console.readKey(), true};
}

}  // namespace tabulith
