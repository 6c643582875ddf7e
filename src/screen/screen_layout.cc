#include "screen/screen_layout.h"

namespace tabulith {

namespace {

// One row of a frame as one text: `left`, width - 2 times `inner`, `right`.
Text frameRow(uint8_t left, uint8_t inner, uint8_t right, int32_t width) {
  Text row;
  row.append(left);
  for (int32_t i = 0; i < width - 2; ++i) row.append(inner);
  row.append(right);
  return row;
}

void drawVerticalLine(Console& console, int32_t x, int32_t y, int32_t length, uint8_t ch) {
  for (int32_t i = 0; i < length; ++i) {
    console.moveCursor(x, y + i);
    console.writeChar(ch);
  }
}

}  // namespace

void parkCursor(Console& console) { console.moveCursor(parkColumn, parkRow); }

void writeAt(Console& console, int32_t column, int32_t row, const Text& text) {
  console.moveCursor(column, row);
  console.writeText(text);
}

void writeOverBlanks(Console& console, int32_t column, int32_t row, const Text& text) {
  // The text and the blanks after it in one write: the same cells as the
  // blanks and then the text over them.
  writeAt(console, column, row, text.paddedTo(listRowWidth));
}

void drawPanelFrame(Console& console, Panel panel, bool focused) {
  const PanelLayout& f = panelLayouts[panel];
  const FrameSet& set = focused ? doubleFrame : singleFrame;
  const int32_t x = f.left, y = f.top, width = f.width, height = f.height;
  console.moveCursor(x, y);
  console.writeText(frameRow(set.topLeft, set.horizontal, set.topRight, width));
  const Text clearedRow = frameRow(set.vertical, ' ', set.vertical, width);
  for (int32_t r = y + 1; r <= y + height - 2; ++r) {
    console.moveCursor(x, r);
    if (f.clearInside) {
      console.writeText(clearedRow);
    } else {
      console.writeChar(set.vertical);
      console.moveCursor(x + width - 1, r);
      console.writeChar(set.vertical);
    }
  }
  console.moveCursor(x, y + height - 1);
  console.writeText(frameRow(set.bottomLeft, set.horizontal, set.bottomRight, width));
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
