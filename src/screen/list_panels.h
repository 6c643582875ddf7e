#pragma once

#include <cstdint>

#include "console/console.h"
#include "schema/section_catalog.h"
#include "schema/section_loader.h"
#include "screen/list_state.h"
#include "screen/run_state.h"
#include "target/target_file.h"

namespace tabulith {

// The visible items of each list, each ending with the cursor parked. The
// section titles and field names are padded to one width; record names and
// field values are each written over blanks.
void drawSectionList(Console& console, const ListState& list);
void drawRecordList(Console& console, const ListState& list, const RecordNames& names);
// The field names, then their values.
void drawFieldList(Console& console, TargetFile& target, const ListState& list, const FieldCatalog& fields,
                   int32_t section, int32_t record);
// Only the value column of the field list, every value read from the file
// before the first is drawn.
void drawFieldValues(Console& console, TargetFile& target, const ListState& list, const FieldCatalog& fields,
                     int32_t section, int32_t record);

// The run's field values, as the list cursors select them.
void drawFieldValues(const RunState& state);
// One of the three lists of the run, all three, or the cursor markers of
// all three.
void drawListContents(const RunState& state, Panel panel);
void drawAllListContents(const RunState& state);
void drawListCursorMarkers(const RunState& state);
// The three list frames, double for the focused one.
void drawListFrames(const RunState& state);
// The three list frames and the focused list's markers.
void refreshScreen(const RunState& state);
// The whole work area again, every value read anew from the file.
void redrawAll(RunState& state);
// The work area once the focus has moved to the current panel from
// `previous` (the same panel if it stayed): the whole of it if the edit
// panel was drawn over the lists since, else what may differ from the
// screen: the two frames whose focus changed and the values.
void redrawLists(RunState& state, Panel previous);

// Makes the section under the section list's cursor the loaded one: its
// catalog, its record names and the item counts of the record and field
// lists.
void loadSection(RunState& state);
// The record and field lists back to their first item, the three lists
// redrawn.
void resetDependentLists(RunState& state);
// A movement key code on the focused one of the three lists (moveForKey),
// then the list redrawn and what depends on it reloaded: a move in the
// section list loads that section, one in the record list re-reads the
// values. Done even when the cursor could not move. False for a code that
// is no movement key.
bool handleListKey(RunState& state, uint8_t key);
// Focus to the next or previous of the three lists, round, and everything
// redrawn.
void switchToNextPanel(RunState& state);
void switchToPreviousPanel(RunState& state);

}  // namespace tabulith
