#pragma once

#include <cstdint>

#include "console/console.h"
#include "schema/section_catalog.h"
#include "schema/section_loader.h"
#include "screen/list_state.h"
#include "screen/run_state.h"
#include "target/target_file.h"

namespace tabulith {

// The run's three lists as its state has them, drawn whole over the work
// area: the frames, double for the focused list (none while the edit panel
// has the keyboard), the items and the cursor markers of each; then the
// cursor parked.
void drawLists(const RunState& state);

// Reads the values of the field list's visible rows from the file, in reads
// joined for this one display: a failed read changes none of them.
void readFieldValues(RunState& state);
// Makes the section under the section list's cursor the loaded one: its
// catalog, its record names and the item counts of the record and field
// lists.
void loadSection(RunState& state);
// A movement key code on the focused one of the three lists (moveForKey),
// and what depends on the list read anew: a move in the section list loads
// that section and puts the other two lists back at their first items; any
// move reads the field values again. Done even when the cursor could not
// move. False for a code that is no movement key.
bool handleListKey(RunState& state, uint8_t key);
// Focus to the next or previous of the three lists, round, and the field
// values read again.
void switchToNextPanel(RunState& state);
void switchToPreviousPanel(RunState& state);

}  // namespace tabulith
