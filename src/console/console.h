#pragma once

#include <cstdint>

#include "base/text.h"

namespace tabulith {

// The text console the program draws on and reads keys from: an 80 x 25
// screen of code page 437 cells addressed (column, row) from (1, 1), with one
// cursor that every write goes to.
class Console {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;

  virtual ~Console() = default;

  // A column or row outside the screen leaves the cursor where it is.
  virtual void moveCursor(int column, int row) = 0;
  // Writes each character into one cell, left to right; past column 80 the
  // output goes on at column 1 of the next row, past row 25 the screen
  // scrolls up one row.
  virtual void writeText(const Text& text) = 0;
  // As writeText for one character, except that code 8 writes nothing and
  // moves the cursor one column left, not past column 1.
  virtual void writeChar(uint8_t ch) = 0;
  virtual void writeNumber(int32_t value) = 0;
  // Column 1 of the next row (scrolling past row 25).
  virtual void endLine() = 0;
  // Blanks from the cursor to column 80; the cursor stays.
  virtual void clearToLineEnd() = 0;
  // Waits for a key and returns one code per call. A key without a character
  // gives 0 and then, on the next call, its PC scan code.
  virtual uint8_t readKey() = 0;

  // Sends whatever is still unsent and gives the terminal back as it was
  // found. Called once on every way out; later calls do nothing.
  virtual void finish() = 0;
};

}  // namespace tabulith
