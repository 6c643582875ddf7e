#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "console/virtual_screen.h"

namespace tabulith {

// Works out the bytes that bring a terminal up to date with a VirtualScreen.
// It remembers what it has sent to each cell, so only cells that the program
// wrote (the screen's dirty bits) and that now differ from what the terminal
// shows go out: as a cursor position (CUP) followed by a run of glyphs,
// every code as the UTF-8 of its code page 437 glyph, never as a raw byte.
// A cell the program never wrote is never sent: the terminal keeps whatever
// it showed there before the program started.
//
// The terminal's own line wrap is never relied on: a run ends at column 80
// and the next one starts with a cursor move. Cursor moves are the shortest
// of CUP, or IND, RI or VPA followed by CHA, CUF, CUB or re-sending glyphs
// the terminal already shows; a long run of cells that become blank is
// erased with ECH. Nothing
// else is sent: no colours, no clearing of lines or screen, no scrolling.
class TerminalOutput {
 public:
  TerminalOutput();

  // Appends to `out` what the terminal needs to show every dirty cell of
  // `screen` and to put its cursor where the screen's cursor is. Appends
  // nothing when the terminal is already up to date. The caller clears the
  // screen's dirty bits once the bytes are on their way.
  void render(const VirtualScreen& screen, std::string& out);

  // The terminal may have lost what it showed (its window was resized): the
  // next render sends every cell the program has written so far, and the
  // cursor, whether dirty or not.
  void resendAll();

 private:
  // What a cell of the terminal is known to show: a code, or unknown.
  static constexpr int16_t unknown = -1;

  bool needsSending(const VirtualScreen& screen, int index) const;
  // The bytes of the glyphs of `row` from the terminal cursor's column up
  // to `column`, or -1 when re-sending them would change a cell or cost
  // more than a cursor move.
  int gapLength(const VirtualScreen& screen, int row, int column) const;
  // Appends the shortest cursor move from where the terminal's cursor is.
  void moveTo(const VirtualScreen& screen, int column, int row, std::string& out);
  // How many cells from `column` on are to be blank and may be erased.
  int blankRun(const VirtualScreen& screen, int row, int column) const;

  std::array<int16_t, VirtualScreen::cellCount> shown_;
  // Cells the program has written at some time: sent again by resendAll().
  std::bitset<VirtualScreen::cellCount> written_;
  // Cells to send whether dirty or not (set by resendAll()).
  std::bitset<VirtualScreen::cellCount> resend_;
  bool resendPending_ = false;
  // Where the terminal's cursor is, 0 when unknown (at the start, and after
  // a glyph in column 80, where terminals differ in what they do).
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
};

}  // namespace tabulith
