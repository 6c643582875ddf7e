#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// Six visible rows for every choice list.
inline constexpr int32_t choiceWindowRows = 6;

// Rebuilds the lines of the selected field's list from the file, with the
// edit panel's item count, and draws the visible ones with their cursor
// markers. For a field that has no list the lines are left as they were and
// the panel's list window draws whatever its first lines hold.
void drawChoiceList(RunState& state);
// Once the list is drawn: the cursor on the stored value's line of a name or
// unit list, and the list drawn again; a flag list stays on its first line.
void startChoiceList(RunState& state, FieldAddress address);
// A key code in an open list: a movement key moves its cursor, Esc closes
// it, Space toggles a flag (written at once), Space or Enter on a name or
// unit list writes the chosen value and closes it, Enter closes a flag list.
// Any other code does nothing.
void handleChoiceListKey(RunState& state, uint8_t key);

}  // namespace tabulith
