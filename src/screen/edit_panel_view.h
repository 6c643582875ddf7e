#pragma once

#include <cstdint>

#include "console/console.h"
#include "model/editor_state.h"
#include "schema/field_types.h"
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

// The empty entry line that a number is typed over.
inline constexpr Text entryLine = "__________________";

// The row of the "Old value : " line: under the help, which takes one or two
// lines by the type.
int32_t oldValueRow(FieldType type);

// The edit panel over the lists, as the state has it: its frame, the
// record, the field and the help of its type, the notice of a write refused
// for a lock (cut to its room), then what its editor shows
// (the old value and the entry line of a number; the old value, the warning
// or the preview and the entry line of a reference; the list window of a
// choice), and the console cursor where the editor waits.
void drawEditPanel(Console& console, const EditorState& state);

}  // namespace tabulith
