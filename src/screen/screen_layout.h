#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "model/list_state.h"
#include "model/panel.h"

namespace tabulith {

// Where a panel lies on the screen: its frame, and the window of its list
// inside it (as many rows as the panel's list window), with the cursor markers "[" and "]" in columns markerLeft and
// markerRight and the items from markerLeft + 2 on.
struct PanelLayout {
  int32_t left, top, width, height;
  // The column of a vertical divider counted from the frame's left edge,
  // 0 for none.
  int32_t divider;
  int32_t markerLeft, markerRight, firstRow, rows;

  constexpr int32_t textColumn() const { return markerLeft + 2; }
};

inline constexpr std::array<PanelLayout, panelCount> panelLayouts = {{
    {1, 3, 27, 4, 0, 3, 25, 4, windowRows(Panel::sections)},
    {1, 8, 27, 17, 0, 3, 25, 9, windowRows(Panel::records)},
    {30, 3, 50, 22, 27, 32, 54, 4, windowRows(Panel::fields)},  // names, divider, values
    {15, 5, 52, 15, 0, 17, 38, 12, windowRows(Panel::edit)},
}};

constexpr const PanelLayout& layoutOf(Panel panel) { return panelLayouts[indexOf(panel)]; }

// The eight frame characters of one line style, in code page 437.
struct FrameSet {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical, teeDown, teeUp;
};

inline constexpr FrameSet singleFrame = {218, 191, 192, 217, 196, 179, 194, 193};
inline constexpr FrameSet doubleFrame = {201, 187, 200, 188, 205, 186, 203, 202};

// Where the cursor rests between keys.
inline constexpr int parkColumn = 1;
inline constexpr int parkRow = 25;
// The first row below the header bar and the blank row under it.
inline constexpr int workAreaFirstRow = 3;

// The screen is drawn whole after each key (the work area with the list
// frames, then what each list shows, then the edit panel's frame, which
// blanks all it encloses, and what it shows), so these draw on blank cells
// and write nothing but their own text.

void parkCursor(Console& console);
// `text` from (column, row) on.
void writeAt(Console& console, int32_t column, int32_t row, const Text& text);
// The panel's frame, double when it has the keyboard, with what it encloses
// blanked (the divider of the field list drawn through).
void drawPanelFrame(Console& console, Panel panel, bool focused);
// "[" and "]" on the list's cursor row in the panel's marker columns; then
// parks the cursor.
void drawCursorMarkers(Console& console, Panel panel, const ListState& list);
// The work area, rows 3 to 25, blank but for the frames of the three lists,
// double for the `focused` one (none for Panel::edit).
void drawListBackground(Console& console, Panel focused);

}  // namespace tabulith
