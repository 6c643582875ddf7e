#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// Moves the cursor of a list by n items: first inside the window, then the
// rest scrolls, stopping at either end. Draws nothing.
void moveDown(ListState& list, int32_t n);
void moveUp(ListState& list, int32_t n);
// The move of a movement key code: Down and Up by one item, PgDn and PgUp by
// the window's rows less one, End and Home by the whole list. False, and
// nothing moved, for any other code.
bool moveForKey(ListState& list, uint8_t key);
// The same on the focused one of the three lists, then redraws it and
// reloads what depends on it: a move in the section list loads that section,
// one in the entry list re-reads the values. Done even when the cursor could
// not move. False for a code that is no movement key.
bool handleListKey(RunState& state, uint8_t key);
// Focus to the next or previous of panels 1 to 3, and redraw everything.
void switchToNextPanel(RunState& state);
void switchToPreviousPanel(RunState& state);

// Makes the section under the section list's cursor the loaded one: its
// catalog, its record names and the item counts of the entry and option lists.
void loadSection(RunState& state);

void drawPanelContents(RunState& state, int32_t panel);
void drawSectionList(RunState& state);
void drawEntryList(RunState& state);
void drawOptionList(RunState& state);
// Only the value column of the option list, every value read from the file.
void drawOptionValues(RunState& state);
// The entry and option lists back to their first item, panels 1 to 3 redrawn.
void resetDependentLists(RunState& state);

}  // namespace tabulith
