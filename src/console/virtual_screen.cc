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
  // A row's worth at a time: the same as put() for each character, without
  // its per-character bookkeeping.
  int i = 0;
  while (i < text.length()) {
    const int run = std::min(columns - cursorColumn_ + 1, text.length() - i);
    store(index(cursorColumn_, cursorRow_), text.view().data() + i, run);
    i += run;
    cursorColumn_ += run;
    if (cursorColumn_ > columns) {
      cursorColumn_ = 1;
      nextRow();
    }
  }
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
  store(index(cursorColumn_, cursorRow_), blank, columns - cursorColumn_ + 1);
}

std::bitset<VirtualScreen::cellCount> VirtualScreen::dirty() const {
  std::bitset<cellCount> bits;
  for (int i = 0; i < cellCount; ++i) bits[static_cast<size_t>(i)] = isDirty(i);
  return bits;
}

void VirtualScreen::markDirty(int first, int count) {
  while (count > 0) {
    const int bit = first % 64;
    const int take = std::min(count, 64 - bit);
    const uint64_t mask = take == 64 ? ~uint64_t{0} : ((uint64_t{1} << take) - 1) << bit;
    dirty_[static_cast<size_t>(first / 64)] |= mask;
    first += take;
    count -= take;
  }
}

void VirtualScreen::store(int first, const char* codes, int count) {
  for (int k = 0; k < count; ++k) storeOne(static_cast<size_t>(first + k), static_cast<uint8_t>(codes[k]));
}

void VirtualScreen::store(int first, uint8_t code, int count) {
  for (int k = 0; k < count; ++k) storeOne(static_cast<size_t>(first + k), code);
}

std::string VirtualScreen::rowText(int row) const {
  auto begin = cells_.begin() + index(1, row);
  return std::string(begin, begin + columns);
}

void VirtualScreen::put(uint8_t ch) {
  store(index(cursorColumn_, cursorRow_), ch, 1);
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
