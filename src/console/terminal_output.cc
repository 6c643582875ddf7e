#include "console/terminal_output.h"

#include <bit>
#include <string_view>

#include "console/cp437.h"

namespace tabulith {
namespace {

constexpr uint8_t blank = ' ';
// Below this many blanks in a row, sending the blanks is no longer than
// erasing them (ECH) and then stepping over them.
constexpr int minimumErase = 10;

int index(int column, int row) { return (row - 1) * VirtualScreen::columns + (column - 1); }

void appendNumber(std::string& out, int value) {
  if (value >= 10) out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

// ESC [ n final, with n left out when it is 1 (the default of every
// sequence used here).
void appendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) appendNumber(out, n);
  out += final;
}

int csiLength(int n) { return 3 + (n == 1 ? 0 : n >= 10 ? 2 : 1); }

// CUP: ESC [ row ; column H, or ESC [ row H for column 1 (ESC [ H for the
// top left corner).
void appendCup(std::string& out, int column, int row) {
  out += "\x1b[";
  if (row != 1 || column != 1) appendNumber(out, row);
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
}

int cupLength(int column, int row) {
  int rowDigits = row >= 10 ? 2 : 1;
  if (column == 1) return 3 + (row == 1 ? 0 : rowDigits);
  return 4 + rowDigits + (column >= 10 ? 2 : 1);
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
  resendPending_ = true;
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

bool TerminalOutput::needsSending(const VirtualScreen& screen, int i) const {
  // Most cells the program writes hold what the terminal already shows, so
  // that is tested first.
  const auto bit = static_cast<size_t>(i);
  if (shown_[bit] == screen.cellAt(i)) return false;
  return screen.isDirty(i) || resend_[bit];
}

int TerminalOutput::gapLength(const VirtualScreen& screen, int row, int column) const {
  // A gap longer than this always costs more than a cursor move along the row.
  constexpr int longestGap = 4;
  if (cursorColumn_ == 0 || cursorColumn_ > column || column - cursorColumn_ > longestGap) return -1;
  // Sending a cell again is harmless only where the terminal is known to
  // show that very glyph already.
  int length = 0;
  for (int c = cursorColumn_; c < column; ++c) {
    uint8_t code = screen.cell(c, row);
    if (shown_[index(c, row)] != code) return -1;
    length += glyphLength(code);
  }
  return length;
}

void TerminalOutput::moveTo(const VirtualScreen& screen, int column, int row, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  // The shortest way there: a full CUP always works; with the cursor's
  // place known, a move along its column (IND, RI or VPA) and then along
  // the row (CHA, CUF, CUB, or re-sending the glyphs in between) may be
  // shorter. IND and RI are used one row down or up only, never at the
  // screen's edge, so they never scroll.
  enum class Vertical { none, down, up, toRow } vertical = Vertical::none;
  enum class Horizontal { none, toColumn, forward, back, gap } horizontal = Horizontal::none;
  int best = cupLength(column, row);
  bool useCup = true;
  if (cursorColumn_ != 0) {
    int verticalCost = 0;
    if (row == cursorRow_ + 1) {
      vertical = Vertical::down;
      verticalCost = 2;
    } else if (row == cursorRow_ - 1) {
      vertical = Vertical::up;
      verticalCost = 2;
    } else if (row != cursorRow_) {
      vertical = Vertical::toRow;
      verticalCost = csiLength(row);
    }
    int horizontalCost = 0;
    if (column != cursorColumn_) {
      horizontal = Horizontal::toColumn;
      horizontalCost = csiLength(column);
      int distance = column > cursorColumn_ ? column - cursorColumn_ : cursorColumn_ - column;
      if (csiLength(distance) < horizontalCost) {
        horizontal = column > cursorColumn_ ? Horizontal::forward : Horizontal::back;
        horizontalCost = csiLength(distance);
      }
      int gap = gapLength(screen, row, column);
      if (gap >= 0 && gap < horizontalCost) {
        horizontal = Horizontal::gap;
        horizontalCost = gap;
      }
    }
    if (verticalCost + horizontalCost < best) useCup = false;
  }
  if (useCup) {
    appendCup(out, column, row);
  } else {
    switch (vertical) {
      case Vertical::none:
        break;
      case Vertical::down:
        out += "\x1b" "D";  // IND
        break;
      case Vertical::up:
        out += "\x1b" "M";  // RI
        break;
      case Vertical::toRow:
        appendCsi(out, row, 'd');  // VPA
        break;
    }
    switch (horizontal) {
      case Horizontal::none:
        break;
      case Horizontal::toColumn:
        appendCsi(out, column, 'G');  // CHA
        break;
      case Horizontal::forward:
        appendCsi(out, column - cursorColumn_, 'C');  // CUF
        break;
      case Horizontal::back:
        appendCsi(out, cursorColumn_ - column, 'D');  // CUB
        break;
      case Horizontal::gap:
        for (int c = cursorColumn_; c < column; ++c) appendCp437Glyph(out, screen.cell(c, row));
        break;
    }
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

int TerminalOutput::blankRun(const VirtualScreen& screen, int row, int column) const {
  // Cells that are to become blank, or are known to be blank already; an
  // unknown cell ends the run, so nothing the program never drew is erased.
  int end = column;
  while (end <= VirtualScreen::columns && screen.cell(end, row) == blank) {
    int i = index(end, row);
    if (!needsSending(screen, i) && shown_[i] != blank) break;
    ++end;
  }
  return end - column;
}

void TerminalOutput::render(const VirtualScreen& screen, std::string& out) {
  bool sentGlyphs = false;
  int erasedUpTo = 0;  // cells below this index went out with an ECH already
  auto send = [&](int i) {
    if (i < erasedUpTo || !needsSending(screen, i)) return;
    const int column = i % VirtualScreen::columns + 1;
    const int row = i / VirtualScreen::columns + 1;
    const uint8_t code = screen.cellAt(i);
    const int run = code == blank ? blankRun(screen, row, column) : 0;
    moveTo(screen, column, row, out);
    if (run >= minimumErase) {
      appendCsi(out, run, 'X');  // ECH: erases, the cursor stays
      for (int c = i; c < i + run; ++c) {
        shown_[static_cast<size_t>(c)] = blank;
        written_.set(static_cast<size_t>(c));
      }
      erasedUpTo = i + run;
      return;
    }
    appendCp437Glyph(out, code);
    shown_[static_cast<size_t>(i)] = code;
    written_.set(static_cast<size_t>(i));
    sentGlyphs = true;
    if (column < VirtualScreen::columns) {
      cursorColumn_ = column + 1;
    } else {
      // Terminals differ in where a glyph in the last column leaves the cursor.
      cursorColumn_ = 0;
      cursorRow_ = 0;
    }
  };
  if (resendPending_) {
    for (int i = 0; i < VirtualScreen::cellCount; ++i) send(i);
  } else {
    // Only the written cells, in screen order, stepping from one to the next.
    for (int word = 0; word < VirtualScreen::dirtyWordCount; ++word) {
      for (uint64_t bits = screen.dirtyWord(word); bits != 0; bits &= bits - 1) {
        send(word * 64 + std::countr_zero(bits));
      }
    }
  }
  resend_.reset();
  resendPending_ = false;

  // After glyphs the cursor is put back in any case: a terminal that draws
  // some glyph two cells wide would otherwise leave it off.
  if (sentGlyphs) {
    cursorColumn_ = 0;
    cursorRow_ = 0;
  }
  moveTo(screen, screen.cursorColumn(), screen.cursorRow(), out);
}

}  // namespace tabulith
