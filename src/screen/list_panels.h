#pragma once

#include "console/console.h"
#include "model/editor_state.h"

namespace tabulith {

// The state's three lists, drawn whole over the work area: the frames,
// double for the focused list (none while the edit panel has the keyboard),
// the items and the cursor markers of each; then the cursor parked.
void drawLists(Console& console, const EditorState& state);

}  // namespace tabulith
