#include "screen/screen_layout.h"

#include "screen/list_panels.h"

namespace tabulith {

namespace {

// The frame of each panel: left column, top row, width, height, the divider
// column counted from the frame's left edge (or -1), and whether the inside
// is blanked.
struct PanelFrame {
  int32_t left, top, width, height, divider;
  bool clearInside;
};

constexpr std::array<PanelFrame, 5> panelFrames = {{
    {0, 0, 0, 0, -1, false},
    {1, 3, 27, 4, -1, false},
    {1, 8, 27, 17, -1, false},
    {30, 3, 50, 22, 27, false},
    {15, 5, 52, 15, -1, true},
}};

void writeRepeated(Console& console, uint8_t ch, int32_t count) {
  for (int32_t i = 0; i < count; ++i) console.writeChar(ch);
}

}  // namespace

void parkCursor(RunState& state) { state.console.moveCursor(parkColumn, parkRow); }

void drawVerticalLine(RunState& state, int32_t x, int32_t y, int32_t length, uint8_t ch) {
  for (int32_t i = 0; i < length; ++i) {
    state.console.moveCursor(x, y + i);
    state.console.writeChar(ch);
  }
}

void drawFrame(RunState& state, int32_t x, int32_t y, int32_t width, int32_t height, int32_t divider, bool isDouble,
               bool clearInside) {
  const FrameSet& set = frameSets[isDouble ? 2 : 1];
  Console& console = state.console;
  console.moveCursor(x, y);
  console.writeChar(set.topLeft);
  writeRepeated(console, set.horizontal, width - 2);
  console.writeChar(set.topRight);
  for (int32_t r = y + 1; r <= y + height - 2; ++r) {
    console.moveCursor(x, r);
    console.writeChar(set.vertical);
    if (clearInside) writeRepeated(console, ' ', width - 2);
    console.moveCursor(x + width - 1, r);
    console.writeChar(set.vertical);
  }
  console.moveCursor(x, y + height - 1);
  console.writeChar(set.bottomLeft);
  writeRepeated(console, set.horizontal, width - 2);
  console.writeChar(set.bottomRight);
  if (divider > 1) {
    int32_t c = x + divider - 1;
    console.moveCursor(c, y);
    console.writeChar(set.teeDown);
    console.moveCursor(c, y + height - 1);
    console.writeChar(set.teeUp);
    drawVerticalLine(state, c, y + 1, height - 2, set.vertical);
  }
}

void drawPanelFrame(RunState& state, int32_t panel) {
  if (panel < SectionPanel || panel > EditPanel) return;
  const PanelFrame& f = panelFrames[panel];
  drawFrame(state, f.left, f.top, f.width, f.height, f.divider, panel == state.currentPanel, f.clearInside);
}

void drawCursorMarkers(RunState& state, int32_t panel) {
  const PanelRect& rect = panelRects[panel];
  const ListState& list = state.listState[panel];
  drawVerticalLine(state, rect.x1, rect.y1, list.windowLast + 1, ' ');
  state.console.moveCursor(rect.x1, rect.y1 + list.cursorRow);
  state.console.writeChar('[');
  drawVerticalLine(state, rect.x2, rect.y1, list.windowLast + 1, ' ');
  state.console.moveCursor(rect.x2, rect.y1 + list.cursorRow);
  state.console.writeChar(']');
  parkCursor(state);
}

void drawAllCursorMarkers(RunState& state) {
  for (int32_t panel = SectionPanel; panel <= OptionPanel; ++panel) drawCursorMarkers(state, panel);
}

void clearWorkArea(RunState& state) {
  for (int row = 3; row <= Console::rows; ++row) {
    state.console.moveCursor(1, row);
    state.console.clearToLineEnd();
  }
}

void refreshScreen(RunState& state) {
  for (int32_t panel = SectionPanel; panel <= OptionPanel; ++panel) drawPanelFrame(state, panel);
  drawCursorMarkers(state, state.currentPanel);
}

void redrawAll(RunState& state) {
  clearWorkArea(state);
  refreshScreen(state);
  for (int32_t panel = SectionPanel; panel <= OptionPanel; ++panel) drawPanelContents(state, panel);
  drawAllCursorMarkers(state);
}

}  // namespace tabulith
