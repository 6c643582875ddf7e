#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "console/console.h"

namespace tabulith {

// The model of the 80 x 25 console: its cells, its cursor and the six output
// operations with their exact wrap, scroll and backspace rules. It also
// remembers which cells changed since the last call to clearDirty(), so a
// terminal backend can send only those: a cell is dirty once it is written
// for the first time, or written with another code than it holds.
class VirtualScreen {
 public:
  static constexpr int columns = Console::columns;
  static constexpr int rows = Console::rows;
  static constexpr int cellCount = columns * rows;
  static constexpr uint8_t blank = ' ';

  VirtualScreen();

  void moveCursor(int column, int row);
  void writeText(const Text& text);
  void writeChar(uint8_t ch);
  void writeNumber(int32_t value);
  void endLine();
  void clearToLineEnd();

  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }
  uint8_t cell(int column, int row) const { return cells_[index(column, row)]; }
  // The same by index, (row - 1) * 80 + column - 1.
  uint8_t cellAt(int index) const { return cells_[static_cast<size_t>(index)]; }
  // Row `row` as its 80 code page 437 bytes.
  std::string rowText(int row) const;

  // Cells changed since the last clearDirty(), by index (row - 1) * 80 +
  // column - 1, as bits of 64-bit words (bit i % 64 of word i / 64), so a
  // reader can step from one changed cell to the next.
  static constexpr int dirtyWordCount = (cellCount + 63) / 64;
  uint64_t dirtyWord(int word) const { return dirty_[static_cast<size_t>(word)]; }
  bool isDirty(int index) const { return (dirty_[static_cast<size_t>(index / 64)] >> (index % 64)) & 1u; }
  // The same as a bitset.
  std::bitset<cellCount> dirty() const;
  void clearDirty() { dirty_.fill(0); }
  void markAllDirty() { markDirty(0, cellCount); }

 private:
  static int index(int column, int row) { return (row - 1) * columns + (column - 1); }
  void put(uint8_t ch);
  void nextRow();
  // Marks `count` cells from `first` on as changed.
  void markDirty(int first, int count);
  // Stores `count` codes from cell `first` on, marking those that change.
  void store(int first, const char* codes, int count);
  void store(int first, uint8_t code, int count);
  void storeOne(size_t i, uint8_t code) {
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (cells_[i] == code && (drawn_[i / 64] & bit) != 0) return;
    cells_[i] = code;
    dirty_[i / 64] |= bit;
    drawn_[i / 64] |= bit;
  }

  std::array<uint8_t, cellCount> cells_;
  std::array<uint64_t, dirtyWordCount> dirty_{};
  // Cells written at least once, in the same bits.
  std::array<uint64_t, dirtyWordCount> drawn_{};
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
};

}  // namespace tabulith
