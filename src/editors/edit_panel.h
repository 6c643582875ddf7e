#pragma once

#include <cstdint>

#include "schema/field_types.h"
#include "screen/run_state.h"
#include "screen/screen_layout.h"

namespace tabulith {

// Where the edit panel writes, from its list window (layoutOf(Panel::edit)):
// the heading lines above the window, from its marker column; the typed
// number on the window's first row, with the message of a refused number
// after it; the reference editor's warning, preview and prompt below.
inline constexpr PanelLayout editWindow = layoutOf(Panel::edit);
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
inline constexpr int32_t lockNoticeRow = entryRow - 1;  // a write refused for a lock
// The notice's room: the panel's inside from the heading column on.
inline constexpr int32_t lockNoticeWidth = editWindow.left + editWindow.width - 1 - headingColumn;

// The row of the "Old value : " line: under the help, which takes one or two
// lines by the type.
int32_t oldValueRow(FieldType type);

// Opens the edit panel, which has been given the keyboard, on the field
// under the field list's cursor: its editor reads what it starts from (the
// lines of a choice list, the old value of a number entry).
void openEditPanel(RunState& state);
// When `result` is a write refused for another program's lock: the notice
// of it, naming the holder where the system says, and true (the editor
// then stays as it was, to be confirmed again or left). False otherwise.
bool lockRefused(RunState& state, FileResult result);
// Gives the keyboard back to the field list, the edit panel's list back at
// its top, and reads the field values again.
void closeEditPanel(RunState& state);
// A key code for the open edit panel, Esc excepted (which closes it): to its
// choice list or its number entry. False for a code that changes nothing.
bool handleEditKey(RunState& state, uint8_t key);
// The edit panel over the lists: its frame, the record, the field and the
// help of its type, then what its editor shows, and the console cursor
// where the editor waits.
void drawEditPanel(const RunState& state);

}  // namespace tabulith
