#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/cell_bits.h"
#include "console/console.h"

namespace tabulith {

// The model of the 80 x 25 console: its cells, its cursor and the six output
// operations with their exact wrap, scroll and backspace rules. It also
// tells which cells may have changed since the last call to clearDirty(),
// cheaply enough to ask after every frame: those written since, in whole
// 64-cell words, so a terminal backend need compare only those with what
// it sent.
class VirtualScreen {
 public:
  static constexpr int columns = Console::columns;
  static constexpr int rows = Console::rows;
  static constexpr int cellCount = screenCellCount;
  static constexpr uint8_t blank = ' ';

  VirtualScreen();

  void moveCursor(int column, int row) {
    if (column < 1 || column > columns || row < 1 || row > rows) return;
    cursorColumn_ = column;
    cursorRow_ = row;
  }
  void writeText(const Text& text);
  void writeChar(uint8_t ch) {
    if (ch == 8) {
      if (cursorColumn_ > 1) --cursorColumn_;
      return;
    }
    put(ch);
  }
  void writeNumber(int32_t value);
  void endLine();
  void clearToLineEnd();

  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }
  uint8_t cell(int column, int row) const { return cells_[index(column, row)]; }
  const CellCodes& cells() const { return cells_; }
  // Row `row` as its 80 code page 437 bytes.
  std::string rowText(int row) const;

  // The cells that may have changed since the last clearDirty(), by index
  // (row - 1) * 80 + column - 1, as bits of 64-bit words (cell_bits.h):
  // every cell ever written of each word written since (so not the cells
  // never written), and every cell after markAllDirty() or a scroll.
  CellBits touchedCells() const;
  void clearDirty();
  // Every cell counts as touched until the next clearDirty().
  void markAllDirty();

 private:
  static int index(int column, int row) { return (row - 1) * columns + (column - 1); }
  void put(uint8_t ch) {
    const int i = index(cursorColumn_, cursorRow_);
    cells_[static_cast<size_t>(i)] = ch;
    drawn_[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
    touchedWords_ |= uint32_t{1} << (i / 64);
    if (++cursorColumn_ > columns) {
      cursorColumn_ = 1;
      nextRow();
    }
  }
  void nextRow();
  // Notes that `count` cells from `first` on were written.
  void noteWritten(int first, int count);
  // Stores `count` codes from cell `first` on.
  void store(int first, const char* codes, int count);
  void store(int first, uint8_t code, int count);

  CellCodes cells_;
  // Cells written at least once.
  CellBits drawn_{};
  // Cells touched whatever was written (markAllDirty, a scroll).
  CellBits forced_{};
  // Bit w: word w of the cells was written since the last clearDirty().
  uint32_t touchedWords_ = 0;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
};

}  // namespace tabulith
