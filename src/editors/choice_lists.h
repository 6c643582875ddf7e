#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// Six visible rows for every choice list.
inline constexpr int32_t choiceWindowRows = 6;

// Rebuilds the lines of the selected field's list from the file, with the
// edit panel's item count. For a field that has no list the lines are left
// as they were.
void buildChoiceList(RunState& state);
// Once the list is built: the cursor on the stored value's line of a name or
// unit list, and the list built again; a flag list stays on its first line.
void startChoiceList(RunState& state);
// A key code in an open list, Esc excepted (which closes it): a movement key
// moves its cursor, Space toggles a flag (written at once), Space or Enter on
// a name or unit list writes the chosen value and closes it, Enter closes a
// flag list. Any other code does nothing. False for a code without a rule.
bool handleChoiceListKey(RunState& state, uint8_t key);
// Line `index` of the last choice list built as the list window shows it:
// cut to the columns between the cursor markers.
Text choiceLine(const RunState& state, int32_t index);
// The visible lines of the edit panel's list window, with its cursor
// markers. A field without a list keeps the one-row window the panel opens
// with, showing whatever the first line holds.
void drawChoiceList(const RunState& state);

}  // namespace tabulith
