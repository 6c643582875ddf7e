#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/byte_sink.h"
#include "console/terminal_profile.h"
#include "console/virtual_screen.h"

namespace tabulith {

// Works out the bytes that bring a terminal up to date with a VirtualScreen.
// It remembers what it has sent to each cell, so only cells that the program
// wrote since the last render (the screen's touched cells) and that differ
// from what the terminal shows go out: as a cursor position followed by a
// run of glyphs, each code as its glyph in the profile's GlyphSet, never as
// a raw byte. A cell the program never wrote is never sent: the terminal
// keeps whatever it showed there before the program started.
//
// The terminal's own line wrap is never relied on: a run ends at column 80
// and the next one starts with a cursor move. Cursor moves are the shortest
// of CUP, or IND, RI or VPA followed by CHA, CUF, CUB or re-sending glyphs
// the terminal already shows, among those the profile has; a long run of
// cells that become blank is erased with ECH where the terminal has it.
//
// The terminal's window may differ from 80 x 25 (setWindow):
//  - 80 x 24 and more: the program's area is the top left 80 x 25 cells, as
//    far as the window shows them. With 24 rows, row 25 is never sent, and
//    while the cursor rests there it is hidden. Anything outside the area
//    is blanked when the area is first sent and whenever it is sent again.
//  - smaller: only a one-line notice is shown, "Tabulith needs 80x24; the
//    window is WxH"; what the program draws meanwhile is sent once the
//    window is big enough again, on a cleared screen.
class TerminalOutput {
 public:
  static constexpr int minimumColumns = 80;
  static constexpr int minimumRows = 24;

  explicit TerminalOutput(const TerminalProfile& profile = TerminalProfile());

  // The terminal window's size; 80 x 25 until set. A change sends the whole
  // area again.
  void setWindow(int columns, int rows);
  bool windowTooSmall() const { return windowColumns_ < minimumColumns || windowRows_ < minimumRows; }

  // Appends to `out` what the terminal needs to show the cells of `screen`
  // that the program wrote since the last render (the screen's touched
  // cells) as they are now, and to put its cursor where the screen's
  // cursor is. Appends nothing when the terminal is already up to date.
  // The caller clears the screen's touched cells once the bytes are on
  // their way, so that the next render looks at what is written after.
  void render(const VirtualScreen& screen, std::string& out);

  // The terminal may have lost what it showed (its window was resized): the
  // next render sends every cell the program has written so far, and the
  // cursor, whether touched or not, and blanks what lies outside the area.
  void resendAll();

  // Sent once before the first frame, and again when the terminal is taken
  // back after a stop: bracketed paste on, the line-drawing set made ready.
  std::string enterSequence() const;
  // Sent whenever the terminal is given back: bracketed paste off, the
  // normal character set, attributes off, the cursor shown.
  std::string leaveSequence() const;
  // The terminal was given back (leaveSequence) and is taken again: its
  // cursor is shown, and all it shows is to be sent again.
  void takenBack();

  // Appends the move to column 1 of a blank row below everything the
  // program has drawn (row 25 after an ordinary screen), scrolling the
  // window when there is no row left below it: where whatever the terminal
  // prints next starts.
  void moveToFreshLine(const VirtualScreen& screen, std::string& out);
  // The same without knowing the screen (for a signal handler, which
  // needs its bytes ready beforehand): column 1 of row 25, or of the
  // window's last row and one line further.
  std::string freshLineSequence() const;

 private:
  void renderInto(const VirtualScreen& screen, ByteSink& out);
  void moveToFreshLine(const VirtualScreen& screen, ByteSink& out);
  // The terminal is known to show `code` in cell `index`.
  bool shows(int index, uint8_t code) const;
  // The terminal shows blanks from cell `first` on now.
  void setShownBlank(int first, int count);
  // How many cells from `first` on, before `end`, are to become blank and
  // may be erased, while rendering.
  int blankRun(const CellCodes& cells, int first, int end);
  uint64_t erasableCells(const CellCodes& cells, int word);
  // The bytes of the glyphs of `row` from the terminal cursor's column up
  // to `column`, or -1 when re-sending them would change a cell or cost
  // more than a cursor move.
  int gapLength(const VirtualScreen& screen, int row, int column) const;
  // Appends the shortest cursor move from where the terminal's cursor is.
  void moveTo(const VirtualScreen& screen, int column, int row, ByteSink& out);
  void appendCup(ByteSink& out, int column, int row) const;
  int cupLength(int column, int row) const;
  void appendGlyph(ByteSink& out, uint8_t code);
  void leaveLineDrawing(ByteSink& out);
  // Blanks the cells from (column, row) to the window's right edge, the
  // cursor there already: with EL where the terminal has it, else with
  // spaces (all but the window's bottom right cell, where some terminals
  // would scroll). Afterwards the cursor is unknown.
  void eraseToWindowEnd(ByteSink& out, int column, int row);
  void blankOutside(ByteSink& out);
  void clearWindow(ByteSink& out);
  void showNotice(ByteSink& out);
  int visibleRows() const { return windowRows_ < VirtualScreen::rows ? windowRows_ : VirtualScreen::rows; }

  TerminalProfile profile_;
  // The bytes each cursor move takes, by its number (a row, a column or a
  // distance, 1 to 80), 255 for a move the profile lacks; and those of the
  // built-in CUP to each cell, by row and column.
  struct MoveCosts {
    static constexpr size_t size = VirtualScreen::columns + 1;
    std::array<uint8_t, size> toRow{}, toColumn{}, forward{}, back{};
    std::array<std::array<uint8_t, size>, VirtualScreen::rows + 1> cup{};
  };
  MoveCosts moveCosts_;

  // What the terminal shows: the code of each cell where known_ has it.
  CellCodes shownCodes_{};
  CellBits known_{};
  // Cells the program has written at some time: sent again by resendAll().
  CellBits written_{};
  // Cells to send whether touched or not (set by resendAll()).
  CellBits resend_{};
  // While rendering: the cells to send, and those that may go in an
  // erased run for the words in erasableWords_.
  CellBits toSend_{};
  CellBits erasable_{};
  uint32_t erasableWords_ = 0;
  // The most bytes one cell can take: its glyph and a shift in or out of
  // the line-drawing set.
  size_t longestGlyph_ = 0;
  // Where the terminal's cursor is, 0 when unknown (at the start, and after
  // a glyph in column 80, where terminals differ in what they do).
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  bool cursorHidden_ = false;
  bool inLineDrawing_ = false;

  int windowColumns_ = VirtualScreen::columns;
  int windowRows_ = VirtualScreen::rows;
  bool blankOutsidePending_ = true;
  // The notice of a too small window is on the terminal; the terminal is to
  // be cleared before the area is sent again.
  bool noticeShown_ = false;
  bool clearPending_ = false;
};

}  // namespace tabulith
