#pragma once

#include "console/console.h"
#include "model/editor_state.h"

namespace tabulith {

// The screen of the state, drawn whole below the header bar: the lists and,
// when it is open, the edit panel over them. It reads nothing but the state.
void drawScreen(Console& console, const EditorState& state);

}  // namespace tabulith
