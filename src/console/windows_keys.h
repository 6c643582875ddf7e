#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tabulith {

// The key codes of one key event of the Windows console, as the terminal's
// KeyDecoder gives them for the same key: a character as its code page 437
// code, a key without one as 0 and its PC scan code (the arrows, Home, End,
// PgUp, PgDn, Insert, Delete, F1 to F12, Shift-Tab, Alt with a letter or
// digit, Ctrl-Space as 0 and 3). Backspace (and Ctrl-Backspace's 127) is 8,
// Enter 13. A key release, a key alone like Shift, and a character code
// page 437 has no code for give nothing. Writes up to two codes to `codes`
// and returns how many, for one press (the caller repeats them for the
// event's repeat count).
size_t windowsKeyCodes(const KEY_EVENT_RECORD& key, uint8_t codes[2]);

}  // namespace tabulith
