#pragma once

#include <array>
#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// The eight frame characters of one line style, in code page 437.
struct FrameSet {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical, teeDown, teeUp;
};

// Set 1 single lines, set 2 double lines (slot 0 unused).
inline constexpr std::array<FrameSet, 3> frameSets = {{
    {},
    {218, 191, 192, 217, 196, 179, 194, 193},
    {201, 187, 200, 188, 205, 186, 203, 202},
}};

// The list window of a panel: rows y1 to y2, cursor markers in columns x1
// and x2, items from column x1 + 2.
struct PanelRect {
  int32_t x1, y1, x2, y2;
};

inline constexpr std::array<PanelRect, 5> panelRects = {{
    {0, 0, 0, 0},
    {3, 4, 25, 5},    // SectionPanel
    {3, 9, 25, 23},   // EntryPanel
    {32, 4, 54, 23},  // OptionPanel
    {17, 12, 38, 18}, // EditPanel
}};

// Where the cursor rests between keys.
inline constexpr int parkColumn = 1;
inline constexpr int parkRow = 25;

void parkCursor(RunState& state);
void drawVerticalLine(RunState& state, int32_t x, int32_t y, int32_t length, uint8_t ch);
void drawFrame(RunState& state, int32_t x, int32_t y, int32_t width, int32_t height, int32_t divider, bool isDouble,
               bool clearInside);
// The panel's frame, double when it has the keyboard.
void drawPanelFrame(RunState& state, int32_t panel);
// "[" and "]" on the panel's cursor row, the rest of its marker columns blanked.
void drawCursorMarkers(RunState& state, int32_t panel);
// The markers of the three lists.
void drawAllCursorMarkers(RunState& state);
// Blanks rows 3 to 25.
void clearWorkArea(RunState& state);
// The three list frames and the focused list's markers.
void refreshScreen(RunState& state);
// The whole work area again, every value read anew from the file.
void redrawAll(RunState& state);

}  // namespace tabulith
