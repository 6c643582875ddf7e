#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "console/cell_bits.h"
#include "console/console.h"

namespace tabulith {

// The model of the 80 x 25 console: its cells, its cursor and the six output
// operations with their exact wrap, scroll and backspace rules. It also
// tells which cells changed since the last call to clearDirty(), so a
// terminal backend can send only those: a cell is dirty when it holds
// another code than it held then, or when it was written for the first time
// since. A cell written over and then given its old code back is not dirty.
//
// Writing is a plain copy into the cells; what changed is worked out only
// when asked, by comparing the cells against their copy from the last
// clearDirty(), and only in the 64-cell words that were written since.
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
  // The same by index, (row - 1) * 80 + column - 1.
  uint8_t cellAt(int index) const { return cells_[static_cast<size_t>(index)]; }
  const CellCodes& cells() const { return cells_; }
  // Row `row` as its 80 code page 437 bytes.
  std::string rowText(int row) const;

  // Cells changed since the last clearDirty(), by index (row - 1) * 80 +
  // column - 1, as bits of 64-bit words (cell_bits.h).
  static constexpr int dirtyWordCount = cellWordCount;
  uint64_t dirtyWord(int word) const;
  // All of them at once.
  CellBits dirtyWords() const;
  // The cells that may have changed since the last clearDirty(), a superset
  // of the dirty ones that costs no comparing: every written cell of each
  // 64-cell word written since, and every cell after markAllDirty().
  CellBits touchedCells() const;
  bool isDirty(int index) const { return (dirtyWord(index / 64) >> (index % 64)) & 1u; }
  // The same as a bitset.
  std::bitset<cellCount> dirty() const;
  void clearDirty();
  // Every cell is dirty until the next clearDirty().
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
  // The cells as they were at the last clearDirty().
  CellCodes clean_;
  // Cells written at least once, now and at the last clearDirty().
  CellBits drawn_{};
  CellBits drawnWhenClean_{};
  // Cells dirty whatever they hold (markAllDirty, a scroll).
  CellBits forced_{};
  // Bit w: word w of the cells was written since the last clearDirty().
  uint32_t touchedWords_ = 0;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
};

}  // namespace tabulith
