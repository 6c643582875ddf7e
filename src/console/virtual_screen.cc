#include "console/virtual_screen.h"

#include <algorithm>

namespace tabulith {

VirtualScreen::VirtualScreen() { cells_.fill(blank); }

void VirtualScreen::moveCursor(int column, int row) {
  if (column < 1 || column > columns || row < 1 || row > rows) return;
  cursorColumn_ = column;
  cursorRow_ = row;
}

void VirtualScreen::writeText(const Text& text) {
  for (int i = 0; i < text.length(); ++i) put(text[i]);
}

void VirtualScreen::writeChar(uint8_t ch) {
  if (ch == 8) {
    if (cursorColumn_ > 1) --cursorColumn_;
    return;
  }
  put(ch);
}

void VirtualScreen::writeNumber(int32_t value) { writeText(intToText(value)); }

void VirtualScreen::endLine() {
  cursorColumn_ = 1;
  nextRow();
}

void VirtualScreen::clearToLineEnd() {
  for (int column = cursorColumn_; column <= columns; ++column) {
    int i = index(column, cursorRow_);
    cells_[i] = blank;
    markDirty(i);
  }
}

std::string VirtualScreen::rowText(int row) const {
  auto begin = cells_.begin() + index(1, row);
  return std::string(begin, begin + columns);
}

void VirtualScreen::put(uint8_t ch) {
  int i = index(cursorColumn_, cursorRow_);
  cells_[i] = ch;
  markDirty(i);
  if (++cursorColumn_ > columns) {
    cursorColumn_ = 1;
    nextRow();
  }
}

void VirtualScreen::nextRow() {
  if (++cursorRow_ <= rows) return;
  // Scroll up one row: row 1 is lost and row 25 comes in blank.
  std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns, cells_.end(), blank);
  markAllDirty();
  cursorRow_ = rows;
}

}  // namespace tabulith
