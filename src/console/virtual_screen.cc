#include "console/virtual_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tabulith {

static_assert(cellWordCount <= 32, "one bit a word in touchedWords_");
// Each row starts at most 48 cells into its word of the bits, so its 80
// cells reach into one word more at most (noteWritten).
constexpr bool rowsReachTwoWords() {
  for (int row = 0; row < VirtualScreen::rows; ++row) {
    if ((row * VirtualScreen::columns) % 64 + VirtualScreen::columns > 128) return false;
  }
  return true;
}
static_assert(rowsReachTwoWords());

VirtualScreen::VirtualScreen() { cells_.fill(blank); }

void VirtualScreen::writeWrapping(const Text& text) {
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

void VirtualScreen::writeNumber(int32_t value) { writeText(intToText(value)); }

void VirtualScreen::endLine() {
  cursorColumn_ = 1;
  nextRow();
}

void VirtualScreen::clearToLineEnd() { store(index(cursorColumn_, cursorRow_), blank, columns - cursorColumn_ + 1); }

CellBits VirtualScreen::touchedCells() const {
  CellBits cells = forced_;
  for (uint32_t words = touchedWords_; words != 0; words &= words - 1) {
    const auto w = static_cast<size_t>(std::countr_zero(words));
    cells[w] |= drawn_[w];
  }
  return cells;
}

void VirtualScreen::clearTouched() {
  touchedWords_ = 0;
  forced_.fill(0);
  if (!everyCellDrawn_) {
    CellBits every{};
    setBits(every, 0, cellCount);
    everyCellDrawn_ = drawn_ == every;
  }
}

void VirtualScreen::markAllTouched() { setBits(forced_, 0, cellCount); }

void VirtualScreen::store(int first, const char* codes, int count) {
  if (count <= 0) return;
  std::memcpy(cells_.data() + first, codes, static_cast<size_t>(count));
  noteWritten(first, count);
}

void VirtualScreen::store(int first, uint8_t code, int count) {
  if (count <= 0) return;
  std::memset(cells_.data() + first, code, static_cast<size_t>(count));
  noteWritten(first, count);
}

std::string VirtualScreen::rowText(int row) const {
  auto begin = cells_.begin() + index(1, row);
  return std::string(begin, begin + columns);
}

void VirtualScreen::nextRow() {
  if (++cursorRow_ <= rows) return;
  // Scroll up one row: row 1 is lost and row 25 comes in blank.
  std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns, cells_.end(), blank);
  touchedWords_ = ~uint32_t{0} >> (32 - cellWordCount);
  markAllTouched();
  cursorRow_ = rows;
}

}  // namespace tabulith
