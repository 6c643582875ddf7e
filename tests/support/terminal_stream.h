#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/virtual_screen.h"

namespace tabulith {

// A model of an 80 x 25 terminal that knows exactly the bytes this program
// may send, fed one byte at a time (a sequence may be cut between two
// feeds):
//   - cursor moves: CUP (ESC [ row ; column H), CHA (G), CUF (C), CUB (D),
//     VPA (d), each parameter 1 when left out or 0, and IND (ESC D) and
//     RI (ESC M);
//   - ECH (ESC [ n X): n cells from the cursor become blank, the cursor stays;
//   - the UTF-8 of a glyph from U+0020 on, neither DEL nor a C1 control,
//     shown in one cell; the cursor steps one cell right.
// Like the program, it does not know where the cursor is at the start, nor
// after a glyph in column 80 (terminals differ there): only CUP, or CHA and
// VPA together, place it again.
//
// Two kinds of fault are noted, the first of each with its offset from the
// first byte fed:
//   - a foreign sequence: a control byte, any other escape sequence, invalid
//     UTF-8, an encoded C1 control, a sequence cut off at the end. It is
//     skipped; after a control byte the cursor's place is unknown.
//   - a misplaced one: a relative move, an erase or a glyph while the
//     cursor's place is unknown, or a move, erase or IND/RI that would leave
//     the screen or scroll it. A terminal would do something here that the
//     model does not follow; the glyph or erase is not applied.
class TerminalStream {
 public:
  // What a cell shows when nothing was ever sent to it.
  static constexpr char32_t neverSent = 0xFFFFFFFF;

  TerminalStream() { cells_.fill(neverSent); }

  void feed(std::string_view bytes);

  // The first foreign sequence ("offset N: what"), a sequence still open
  // at the end included; "" when there is none.
  std::string foreignSequence() const;
  // The first misplaced move, erase or glyph; "" when there is none.
  const std::string& misplaced() const { return misplaced_; }
  // The first fault of either kind, foreign first; "" when the stream holds
  // only what the program may send, each placed where the model knows.
  std::string firstFault() const;

  // The glyph last sent to (column, row), 1-based, or neverSent.
  char32_t glyph(int column, int row) const { return cells_[index(column, row)]; }
  // How many cells have been sent a glyph or erased at least once.
  int sentCells() const;
  // True if every cell was sent and shows the glyph of the screen's cell.
  bool shows(const VirtualScreen& screen) const;
  // Where the cursor is, 0 when the model does not know.
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }

 private:
  static size_t index(int column, int row) {
    return static_cast<size_t>((row - 1) * VirtualScreen::columns + column - 1);
  }
  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void csi(uint8_t byte);
  void utf8(uint8_t byte);
  void applyCsi(char final);
  void applyGlyph(char32_t codePoint);
  void foreign(size_t at, const std::string& what);
  void misplace(size_t at, const std::string& what);
  void forgetCursor() { column_ = row_ = 0; }

  std::array<char32_t, VirtualScreen::cellCount> cells_;
  int column_ = 0;
  int row_ = 0;

  // The parser: where the sequence being read began and what it holds.
  enum class State { ground, escape, foreignEscape, csi, foreignCsi, osc, utf8 } state_ = State::ground;
  size_t offset_ = 0;                // of the byte being read
  size_t start_ = 0;                 // of the sequence being read
  std::array<int, 2> parameters_{};  // of a CSI, 0 when left out
  int parameterCount_ = 0;
  char32_t codePoint_ = 0;
  int utf8Left_ = 0;
  int utf8Length_ = 0;

  std::string foreign_;
  std::string misplaced_;
};

}  // namespace tabulith
