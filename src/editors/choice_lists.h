#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// Six visible rows for every choice list.
inline constexpr int32_t choiceWindowRows = 6;

// Rebuilds the lines of the field's list from the file and draws the
// visible ones with their cursor markers.
void drawChoiceList(RunState& state);
// The lines of the field's list and the edit panel's item count; nothing for
// the number and reference types.
void fillChoiceItems(RunState& state, int32_t section, int32_t record, int32_t field);
// Puts the cursor on the stored value's line of a name list (sidebar
// command, movement type, build grid) and redraws.
void startChoiceList(RunState& state, int32_t section, int32_t record, int32_t field);
// The same for the unit lists (weapon type, construction option), whose
// line 0 is "None".
void startUnitChoiceList(RunState& state, int32_t section, int32_t record, int32_t field);
// A key code in an open list: a movement key moves its cursor, Esc closes
// it, Space or Enter work it (applyChoice); any other code does nothing.
void handleChoiceListKey(RunState& state, uint8_t key);
// Space or Enter in an open list: toggles a flag (written at once) or writes
// the chosen value and closes the list.
void applyChoice(RunState& state, uint8_t key);
void applyFlagChoice(RunState& state, uint8_t key, int32_t byteCount, int32_t section, int32_t record,
                     int32_t field);
void applySingleChoice(RunState& state, int32_t section, int32_t record, int32_t field, bool isUnitList);

}  // namespace tabulith
