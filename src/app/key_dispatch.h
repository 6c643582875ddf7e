#pragma once

#include "screen/run_state.h"

namespace tabulith {

// What one key code does, by currentKey and currentPanel: end the program
// (Esc outside the edit panel), open the edit panel (Enter or Space on the
// option list), change the focus (Left, Right), move the focused list, leave
// or work a choice list. Any other code becomes 0 and does nothing.
void dispatchKey(RunState& state);

}  // namespace tabulith
