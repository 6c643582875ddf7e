#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// Moves the cursor of the focused list by n items: first inside the window,
// then the rest scrolls, stopping at either end. Draws nothing.
void moveDown(RunState& state, int32_t n);
void moveUp(RunState& state, int32_t n);
// The same, then redraws the list and reloads what depends on it: a move in
// the section list loads that section, one in the entry list re-reads the
// values. Done even when the cursor could not move.
void handleMoveDown(RunState& state, int32_t n);
void handleMoveUp(RunState& state, int32_t n);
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
