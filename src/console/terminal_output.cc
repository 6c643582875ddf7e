#include "console/terminal_output.h"

#include "console/cp437.h"

namespace tabulith {
namespace {

int index(int column, int row) { return (row - 1) * VirtualScreen::columns + (column - 1); }

int decimalLength(int value) { return value >= 10 ? 2 : 1; }

// The length of ESC [ row ; column H.
int cupLength(int column, int row) { return 4 + decimalLength(row) + decimalLength(column); }

void appendCup(std::string& out, int column, int row) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

int glyphLength(uint8_t code) {
  char32_t cp = cp437ToUnicode(code);
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

}  // namespace

TerminalOutput::TerminalOutput() { shown_.fill(unknown); }

void TerminalOutput::resendAll() {
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    if (written_.test(i)) shown_[i] = unknown;
  }
  resend_ = written_;
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

bool TerminalOutput::needsSending(const VirtualScreen& screen, int i) const {
  if (!screen.dirty().test(i) && !resend_.test(i)) return false;
  int column = i % VirtualScreen::columns + 1;
  int row = i / VirtualScreen::columns + 1;
  return shown_[i] != screen.cell(column, row);
}

bool TerminalOutput::bridgeGap(const VirtualScreen& screen, int row, int column, std::string& out) {
  if (cursorRow_ != row || cursorColumn_ == 0 || cursorColumn_ > column) return false;
  // Sending a cell again is harmless only where the terminal is known to
  // show that very glyph already.
  int length = 0;
  for (int c = cursorColumn_; c < column; ++c) {
    uint8_t code = screen.cell(c, row);
    if (shown_[index(c, row)] != code) return false;
    length += glyphLength(code);
  }
  if (length >= cupLength(column, row)) return false;
  for (int c = cursorColumn_; c < column; ++c) appendCp437Glyph(out, screen.cell(c, row));
  return true;
}

void TerminalOutput::render(const VirtualScreen& screen, std::string& out) {
  bool sentGlyphs = false;
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    for (int column = 1; column <= VirtualScreen::columns; ++column) {
      int i = index(column, row);
      if (!needsSending(screen, i)) continue;
      if (!bridgeGap(screen, row, column, out)) appendCup(out, column, row);
      uint8_t code = screen.cell(column, row);
      appendCp437Glyph(out, code);
      shown_[i] = code;
      written_.set(i);
      sentGlyphs = true;
      if (column < VirtualScreen::columns) {
        cursorColumn_ = column + 1;
        cursorRow_ = row;
      } else {
        cursorColumn_ = 0;
        cursorRow_ = 0;
      }
    }
  }
  resend_.reset();

  // After glyphs the cursor is put back in any case: a terminal that draws
  // some glyph two cells wide would otherwise leave it one cell off.
  if (sentGlyphs || cursorColumn_ != screen.cursorColumn() || cursorRow_ != screen.cursorRow()) {
    appendCup(out, screen.cursorColumn(), screen.cursorRow());
    cursorColumn_ = screen.cursorColumn();
    cursorRow_ = screen.cursorRow();
  }
}

}  // namespace tabulith
