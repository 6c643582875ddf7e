#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace tabulith {

// A terminal emulated by libvterm, in UTF-8 mode, that shows what the bytes
// fed to it would show on a real one.
class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(int columns = 80, int rows = 25);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(std::string_view bytes);
  // Fills every cell with a letter of its own ('a' + (column + row) % 26),
  // standing for what the terminal showed before the program started, and
  // puts the cursor at the top left.
  void fillWithOldContents();
  static char32_t oldContents(int column, int row) { return static_cast<char32_t>('a' + (column + row) % 26); }

  // The character shown at (column, row), 1-based; an empty cell is U+0020.
  char32_t glyph(int column, int row) const;
  // The width libvterm gives the cell's character.
  int width(int column, int row) const;
  int cursorColumn() const;
  int cursorRow() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  int columns_;
  int rows_;
};

// Empty if `bytes` consist only of cursor moves (CUP, CHA, CUF, CUB, VPA,
// IND, RI), erasures of characters (ECH) and UTF-8 characters from U+0020
// on that are neither DEL nor C1 controls; otherwise a message naming the
// first offending offset. Where the moves and glyphs land is not checked:
// `bytes` may start from wherever an earlier frame left the cursor
// (TerminalStream checks that too, on a whole stream).
std::string onlyCursorPositionsAndGlyphs(std::string_view bytes);

}  // namespace tabulith
