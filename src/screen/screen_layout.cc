#include "screen/screen_layout.h"

namespace tabulith {

namespace {

void writeRepeated(Console& console, uint8_t ch, int32_t count) {
  for (int32_t i = 0; i < count; ++i) console.writeChar(ch);
}

void drawVerticalLine(Console& console, int32_t x, int32_t y, int32_t length, uint8_t ch) {
  for (int32_t i = 0; i < length; ++i) {
    console.moveCursor(x, y + i);
    console.writeChar(ch);
  }
}

}  // namespace

void parkCursor(Console& console) { console.moveCursor(parkColumn, parkRow); }

void drawPanelFrame(Console& console, Panel panel, bool focused) {
  const PanelLayout& f = panelLayouts[panel];
  const FrameSet& set = focused ? doubleFrame : singleFrame;
  const int32_t x = f.left, y = f.top, width = f.width, height = f.height;
  console.moveCursor(x, y);
  console.writeChar(set.topLeft);
  writeRepeated(console, set.horizontal, width - 2);
  console.writeChar(set.topRight);
  for (int32_t r = y + 1; r <= y + height - 2; ++r) {
    console.moveCursor(x, r);
    console.writeChar(set.vertical);
    if (f.clearInside) writeRepeated(console, ' ', width - 2);
    console.moveCursor(x + width - 1, r);
    console.writeChar(set.vertical);
  }
  console.moveCursor(x, y + height - 1);
  console.writeChar(set.bottomLeft);
  writeRepeated(console, set.horizontal, width - 2);
  console.writeChar(set.bottomRight);
  if (f.divider > 1) {
    int32_t c = x + f.divider - 1;
    console.moveCursor(c, y);
    console.writeChar(set.teeDown);
    console.moveCursor(c, y + height - 1);
    console.writeChar(set.teeUp);
    drawVerticalLine(console, c, y + 1, height - 2, set.vertical);
  }
}

void drawCursorMarkers(Console& console, Panel panel, const ListState& list) {
  const PanelLayout& layout = panelLayouts[panel];
  drawVerticalLine(console, layout.markerLeft, layout.firstRow, list.windowRows, ' ');
  console.moveCursor(layout.markerLeft, layout.firstRow + list.cursorRow);
  console.writeChar('[');
  drawVerticalLine(console, layout.markerRight, layout.firstRow, list.windowRows, ' ');
  console.moveCursor(layout.markerRight, layout.firstRow + list.cursorRow);
  console.writeChar(']');
  parkCursor(console);
}

void clearWorkArea(Console& console) {
  for (int row = workAreaFirstRow; row <= Console::rows; ++row) {
    console.moveCursor(1, row);
    console.clearToLineEnd();
  }
}

}  // namespace tabulith
