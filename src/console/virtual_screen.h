#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/cell_bits.h"
#include "console/console.h"

namespace tabulith {

// The model of the 80 x 25 console: its cells, its cursor and the six output
// operations with their exact wrap, scroll and backspace rules. It also
// tells which cells may have changed since the last call to clearTouched(),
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
  // Inline for a text that ends in the cursor's row, as every text of a
  // display does; a longer one goes on in writeWrapping().
  void writeText(const Text& text) {
    const int length = text.length();
    if (cursorColumn_ + length > columns + 1) {
      writeWrapping(text);
      return;
    }
    if (length == 0) return;
    const int first = index(cursorColumn_, cursorRow_);
    copyCodes(cells_.data() + first, text.view().data(), static_cast<size_t>(length));
    noteWritten(first, length);
    cursorColumn_ += length;
    if (cursorColumn_ > columns) {
      cursorColumn_ = 1;
      nextRow();
    }
  }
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

  // The cells that may have changed since the last clearTouched(), by index
  // (row - 1) * 80 + column - 1, as bits of 64-bit words (cell_bits.h):
  // every cell ever written of each word written since (so not the cells
  // never written), and every cell after markAllTouched() or a scroll.
  CellBits touchedCells() const;
  void clearTouched();
  // Every cell counts as touched until the next clearTouched().
  void markAllTouched();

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
  void writeWrapping(const Text& text);
  // memcpy of `count` codes (1 to 255), in a few fixed-size copies that may
  // overlap: a call to memcpy costs more than most texts of a display.
  static void copyCodes(uint8_t* to, const char* from, size_t count) {
    if (count >= 16) {
      size_t done = 0;
      for (; done + 16 <= count; done += 16) std::memcpy(to + done, from + done, 16);
      if (done < count) std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
      to[0] = static_cast<uint8_t>(from[0]);
      to[count / 2] = static_cast<uint8_t>(from[count / 2]);
      to[count - 1] = static_cast<uint8_t>(from[count - 1]);
    }
  }
  // Notes that `count` cells from `first` on were written: one to 80, all
  // in one row, so in one word of the bits or two (rowsReachTwoWords).
  void noteWritten(int first, int count) {
    const auto from = static_cast<unsigned>(first);
    const auto last = from + static_cast<unsigned>(count) - 1;
    const unsigned firstWord = from / 64;
    const unsigned lastWord = last / 64;
    touchedWords_ |= (uint32_t{2} << lastWord) - (uint32_t{1} << firstWord);
    if (everyCellDrawn_) return;
    const uint64_t head = ~uint64_t{0} << (from % 64);
    const uint64_t tail = ~uint64_t{0} >> (63 - last % 64);
    if (firstWord == lastWord) {
      drawn_[firstWord] |= head & tail;
    } else {
      drawn_[firstWord] |= head;
      drawn_[lastWord] |= tail;
    }
  }
  // Stores `count` codes from cell `first` on.
  void store(int first, const char* codes, int count);
  void store(int first, uint8_t code, int count);

  CellCodes cells_;
  // Cells written at least once.
  CellBits drawn_{};
  // drawn_ holds every cell (as it does from the first frame on), so a
  // write need not note its cells there; worked out by clearTouched().
  bool everyCellDrawn_ = false;
  // Cells touched whatever was written (markAllTouched, a scroll).
  CellBits forced_{};
  // Bit w: word w of the cells was written since the last clearTouched().
  uint32_t touchedWords_ = 0;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
};

}  // namespace tabulith
