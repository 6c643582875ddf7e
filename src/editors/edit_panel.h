#pragma once

#include <cstdint>

#include "schema/field_types.h"
#include "screen/run_state.h"
#include "screen/screen_layout.h"

namespace tabulith {

// Where the edit panel writes, from its list window (panelLayouts[EditPanel]):
// the heading lines above the window, from its marker column; the typed
// number on the window's first row, with the message of a refused number
// after it; the reference editor's warning, preview and prompt below.
inline constexpr PanelLayout editWindow = panelLayouts[EditPanel];
inline constexpr int32_t headingColumn = editWindow.markerLeft;
inline constexpr int32_t recordRow = editWindow.firstRow - 6;  // "Section   : " and the record's name
inline constexpr int32_t fieldRow = recordRow + 1;             // "Option    : " and the field's name
inline constexpr int32_t typeRow = fieldRow + 1;               // "Data type : " and the help, one or two lines
inline constexpr int32_t typeHelpColumn = headingColumn + 12;  // after "Data type : "
inline constexpr int32_t entryRow = editWindow.firstRow;
inline constexpr int32_t entryColumn = editWindow.textColumn();
inline constexpr int32_t refusalColumn = headingColumn + 32;
inline constexpr int32_t previewRow = entryRow + 2;  // then previewRow + 1
inline constexpr int32_t promptRow = entryRow + 5;

// The row of the "Old value : " line: under the help, which takes one or two
// lines by the type.
int32_t oldValueRow(FieldType type);

// Opens the edit panel, which has been given the keyboard, on the field
// under the field list's cursor: shows
// the record, the field and the help of its type, then runs the number or
// reference editor (which hand the keyboard back to the field list before
// the screen is redrawn), or sets up a choice list that keeps the keyboard.
void openEditPanel(RunState& state);

// The modal number entry for a field of a number type: writes the number
// when it is confirmed and in `range`, else shows why not.
void editNumberField(RunState& state, FieldAddress address, NumberRange range);

}  // namespace tabulith
