/*
 * Drives a libvterm terminal and reads back its cells and cursor. Bytes go in through the main
 * handle; cells come from its screen layer and the cursor from its state layer. Callers count rows
 * and columns from 1, libvterm from 0, so the queries shift by one. The byte check at the end uses
 * a TerminalStream instead.
 */
#include "emulated_terminal.h"

#include <vterm.h>

#include "support/terminal_stream.h"

namespace tabulith {

EmulatedTerminal::EmulatedTerminal(int columns, int rows)
    : vt_(vterm_new(rows, columns)), columns_(columns), rows_(rows) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen and state too, which belong to vt_.
EmulatedTerminal::~EmulatedTerminal() { vterm_free(vt_); }

void EmulatedTerminal::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void EmulatedTerminal::fillWithOldContents() {
  std::string bytes;
  for (int row = 1; row <= rows_; ++row) {
    // Each row is placed anew, so nothing rests on how the terminal wraps after its last column.
    bytes += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= columns_; ++column) {
      bytes += static_cast<char>(oldContents(column, row));
    }
  }
  bytes += "\x1b[1;1H";
  feed(bytes);
}

char32_t EmulatedTerminal::glyph(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

int EmulatedTerminal::width(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.width;
}

int EmulatedTerminal::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

int EmulatedTerminal::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

std::string onlyCursorPositionsAndGlyphs(std::string_view bytes) {
  TerminalStream stream;
  stream.feed(bytes);
  return stream.foreignSequence();
}

}  // namespace tabulith
