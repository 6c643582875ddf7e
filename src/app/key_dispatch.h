#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// What one key code did to the run.
enum class KeyOutcome : uint8_t {
  ignored,  // nothing: the screen stays as it is
  handled,  // the state changed, or may have (the file was read again)
  quit,     // the program is to end
};

// What one key code does, by the focused panel: Esc closes the edit panel,
// and any other code goes to its editor; on the three lists Esc ends the
// program, Enter or Space on the field list opens the edit panel, Left and
// Right change the focus and the movement keys move the focused list. Any
// other code does nothing.
KeyOutcome dispatchKey(RunState& state, uint8_t key);

}  // namespace tabulith
