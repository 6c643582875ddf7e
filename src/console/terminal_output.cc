#include "console/terminal_output.h"

#include <bit>
#include <string_view>

namespace tabulith {
namespace {

constexpr uint8_t blank = ' ';
// Below this many blanks in a row, sending the blanks is no longer than
// erasing them (ECH) and then stepping over them.
constexpr int minimumErase = 10;

int index(int column, int row) { return (row - 1) * VirtualScreen::columns + (column - 1); }

// Codes whose glyph shows nothing: 0, the space and the no-break space.
bool isBlankGlyph(int code) { return code == 0 || code == blank || code == 255; }

int digits(int value) {
  int count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

// The decimal digits of `value` (0 or more) at the end of `buffer`; returns
// where they start.
char* formatNumber(char* end, int value) {
  char* start = end;
  do {
    *--start = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  return start;
}

void appendNumber(std::string& out, int value) {
  char buffer[12];
  char* end = buffer + sizeof buffer;
  const char* start = formatNumber(end, value);
  out.append(start, static_cast<size_t>(end - start));
}

// ESC [ n final, with n left out when it is 1 (the default of every
// sequence used here), in one append.
void appendCsi(std::string& out, int n, char final) {
  char buffer[16];
  char* end = buffer + sizeof buffer;
  *--end = final;
  char* start = n != 1 ? formatNumber(end, n) : end;
  *--start = '[';
  *--start = '\x1b';
  out.append(start, static_cast<size_t>(buffer + sizeof buffer - start));
}

int csiLength(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

}  // namespace

TerminalOutput::TerminalOutput(const TerminalProfile& profile) : profile_(profile) { shown_.fill(unknown); }

void TerminalOutput::setWindow(int columns, int rows) {
  if (columns == windowColumns_ && rows == windowRows_) return;
  const bool wasTooSmall = windowTooSmall();
  windowColumns_ = columns;
  windowRows_ = rows;
  if (wasTooSmall && !windowTooSmall()) clearPending_ = true;
  resendAll();
}

void TerminalOutput::resendAll() {
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    if (written_.test(static_cast<size_t>(i))) shown_[static_cast<size_t>(i)] = unknown;
  }
  resend_ = written_;
  resendPending_ = true;
  blankOutsidePending_ = true;
  noticeShown_ = false;
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void TerminalOutput::takenBack() {
  cursorHidden_ = false;
  inLineDrawing_ = false;
  resendAll();
}

std::string TerminalOutput::enterSequence() const {
  std::string out;
  if (!profile_.lineDrawingOn.empty()) out += profile_.lineDrawingSetup;
  out += profile_.pasteModeOn;
  return out;
}

std::string TerminalOutput::leaveSequence() const {
  std::string out = profile_.pasteModeOff;
  out += profile_.lineDrawingOff;
  out += profile_.attributesOff;
  out += profile_.showCursor;
  return out;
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
  // show that very glyph already, in the character set selected now.
  int length = 0;
  for (int c = cursorColumn_; c < column; ++c) {
    uint8_t code = screen.cell(c, row);
    const GlyphSet::Glyph& glyph = profile_.glyphs.glyph(code);
    if (shown_[index(c, row)] != code || glyph.lineDrawing != inLineDrawing_) return -1;
    length += glyph.length;
  }
  return length;
}

void TerminalOutput::appendCup(std::string& out, int column, int row) const {
  if (!profile_.cursorAddressTemplate.empty()) {
    out += profile_.cursorAddress(column, row);
    return;
  }
  // ESC [ row ; column H, or ESC [ row H for column 1 (ESC [ H for the top
  // left corner).
  out += "\x1b[";
  if (row != 1 || column != 1) appendNumber(out, row);
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
}

int TerminalOutput::cupLength(int column, int row) const {
  if (!profile_.cursorAddressTemplate.empty()) {
    return static_cast<int>(profile_.cursorAddress(column, row).size());
  }
  if (column == 1) return 3 + (row == 1 ? 0 : digits(row));
  return 4 + digits(row) + digits(column);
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
    // Costs beyond any CUP stand for a move the terminal cannot make.
    constexpr int impossible = 1000;
    int verticalCost = 0;
    if (row == cursorRow_ + 1 && profile_.index) {
      vertical = Vertical::down;
      verticalCost = 2;
    } else if (row == cursorRow_ - 1 && profile_.index) {
      vertical = Vertical::up;
      verticalCost = 2;
    } else if (row != cursorRow_) {
      vertical = Vertical::toRow;
      verticalCost = profile_.rowAddress ? csiLength(row) : impossible;
    }
    int horizontalCost = 0;
    if (column != cursorColumn_) {
      horizontal = Horizontal::toColumn;
      horizontalCost = profile_.columnAddress ? csiLength(column) : impossible;
      const bool forward = column > cursorColumn_;
      int distance = forward ? column - cursorColumn_ : cursorColumn_ - column;
      if ((forward ? profile_.cursorForward : profile_.cursorBack) && csiLength(distance) < horizontalCost) {
        horizontal = forward ? Horizontal::forward : Horizontal::back;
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
        for (int c = cursorColumn_; c < column; ++c) appendGlyph(out, screen.cell(c, row));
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

void TerminalOutput::appendGlyph(std::string& out, uint8_t code) {
  const GlyphSet::Glyph& glyph = profile_.glyphs.glyph(code);
  if (glyph.lineDrawing != inLineDrawing_) {
    out += glyph.lineDrawing ? profile_.lineDrawingOn : profile_.lineDrawingOff;
    inLineDrawing_ = glyph.lineDrawing;
  }
  out += glyph.text();
}

void TerminalOutput::leaveLineDrawing(std::string& out) {
  if (!inLineDrawing_) return;
  out += profile_.lineDrawingOff;
  inLineDrawing_ = false;
}

void TerminalOutput::eraseToWindowEnd(std::string& out, int column, int row) {
  if (!profile_.eraseLine.empty()) {
    out += profile_.eraseLine;
  } else {
    // Blanks up to the window's edge, except in its last cell, which would
    // make some terminals scroll.
    int count = windowColumns_ - column + (row == windowRows_ ? 0 : 1);
    out.append(static_cast<size_t>(count > 0 ? count : 0), ' ');
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void TerminalOutput::blankOutside(std::string& out) {
  if (windowColumns_ > VirtualScreen::columns) {
    for (int row = 1; row <= visibleRows(); ++row) {
      appendCup(out, VirtualScreen::columns + 1, row);
      eraseToWindowEnd(out, VirtualScreen::columns + 1, row);
    }
  }
  if (windowRows_ > VirtualScreen::rows) {
    appendCup(out, 1, VirtualScreen::rows + 1);
    if (!profile_.eraseBelow.empty()) {
      out += profile_.eraseBelow;
    } else {
      for (int row = VirtualScreen::rows + 1; row <= windowRows_; ++row) {
        if (row > VirtualScreen::rows + 1) appendCup(out, 1, row);
        eraseToWindowEnd(out, 1, row);
      }
    }
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void TerminalOutput::clearWindow(std::string& out) {
  if (!profile_.clearScreen.empty()) {
    out += profile_.clearScreen;
  } else if (!profile_.eraseBelow.empty()) {
    appendCup(out, 1, 1);
    out += profile_.eraseBelow;
  } else {
    for (int row = 1; row <= windowRows_; ++row) {
      appendCup(out, 1, row);
      eraseToWindowEnd(out, 1, row);
    }
  }
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    shown_[static_cast<size_t>(i)] = i < visibleRows() * VirtualScreen::columns ? blank : unknown;
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void TerminalOutput::showNotice(std::string& out) {
  clearWindow(out);
  std::string notice = "Tabulith needs 80x24; the window is " + std::to_string(windowColumns_) + "x" +
                       std::to_string(windowRows_);
  // Never up to the window's last column, where a terminal may wrap.
  if (static_cast<int>(notice.size()) >= windowColumns_) notice.resize(static_cast<size_t>(windowColumns_ > 1 ? windowColumns_ - 1 : 0));
  appendCup(out, 1, 1);
  out += notice;
  noticeShown_ = true;
}

void TerminalOutput::render(const VirtualScreen& screen, std::string& out) {
  // Written cells that the window does not show now are sent once it does.
  const int shownCells = windowTooSmall() ? 0 : visibleRows() * VirtualScreen::columns;
  for (int word = shownCells / 64; word < VirtualScreen::dirtyWordCount; ++word) {
    for (uint64_t bits = screen.dirtyWord(word); bits != 0; bits &= bits - 1) {
      const auto i = static_cast<size_t>(word * 64 + std::countr_zero(bits));
      if (static_cast<int>(i) < shownCells) continue;
      written_.set(i);
      shown_[i] = unknown;
    }
  }
  if (windowTooSmall()) {
    if (!noticeShown_) showNotice(out);
    return;
  }
  if (clearPending_) {
    clearWindow(out);
    clearPending_ = false;
    resend_ = written_;
    resendPending_ = true;
    blankOutsidePending_ = false;
  }
  if (blankOutsidePending_) {
    blankOutside(out);
    blankOutsidePending_ = false;
  }

  bool sentGlyphs = false;
  int erasedUpTo = 0;  // cells below this index went out with an ECH already
  auto send = [&](int i) {
    if (i < erasedUpTo || !needsSending(screen, i)) return;
    const int column = i % VirtualScreen::columns + 1;
    const int row = i / VirtualScreen::columns + 1;
    const uint8_t code = screen.cellAt(i);
    const int run = code == blank && profile_.eraseCharacters ? blankRun(screen, row, column) : 0;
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
    appendGlyph(out, code);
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
    for (int i = 0; i < shownCells; ++i) send(i);
  } else {
    // Only the written cells, in screen order, stepping from one to the next.
    for (int word = 0; word < VirtualScreen::dirtyWordCount; ++word) {
      for (uint64_t bits = screen.dirtyWord(word); bits != 0; bits &= bits - 1) {
        const int i = word * 64 + std::countr_zero(bits);
        if (i >= shownCells) break;
        send(i);
      }
    }
  }
  resend_.reset();
  resendPending_ = false;
  leaveLineDrawing(out);

  // After glyphs the cursor is put back in any case: a terminal that draws
  // some glyph two cells wide would otherwise leave it off.
  if (sentGlyphs) {
    cursorColumn_ = 0;
    cursorRow_ = 0;
  }
  // A cursor resting on a row the window does not show is hidden, where
  // the terminal can hide and show it.
  const bool canHide = !profile_.hideCursor.empty() && !profile_.showCursor.empty();
  if (screen.cursorRow() > visibleRows()) {
    if (canHide && !cursorHidden_) {
      out += profile_.hideCursor;
      cursorHidden_ = true;
    }
    return;
  }
  if (cursorHidden_) {
    out += profile_.showCursor;
    cursorHidden_ = false;
  }
  moveTo(screen, screen.cursorColumn(), screen.cursorRow(), out);
}

void TerminalOutput::moveToFreshLine(const VirtualScreen& screen, std::string& out) {
  if (windowTooSmall()) {
    // Below the notice.
    if (windowRows_ >= 2) {
      appendCup(out, 1, 2);
    } else {
      out += "\r\n";
    }
    cursorColumn_ = 0;
    cursorRow_ = 0;
    return;
  }
  int lastDrawn = 0;
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    for (int column = 1; column <= VirtualScreen::columns; ++column) {
      if (!isBlankGlyph(screen.cell(column, row))) {
        lastDrawn = row;
        break;
      }
    }
  }
  const int row = lastDrawn + 1;
  if (row <= visibleRows()) {
    moveTo(screen, 1, row, out);
    bool blankAlready = true;
    for (int column = 1; column <= VirtualScreen::columns; ++column) {
      if (!isBlankGlyph(shown_[static_cast<size_t>(index(column, row))])) blankAlready = false;
    }
    if (!blankAlready) {
      if (!profile_.eraseLine.empty()) {
        out += profile_.eraseLine;
      } else {
        out.append(VirtualScreen::columns, ' ');
        appendCup(out, 1, row);
      }
      for (int column = 1; column <= VirtualScreen::columns; ++column) shown_[static_cast<size_t>(index(column, row))] = blank;
    }
  } else if (windowRows_ > VirtualScreen::rows) {
    appendCup(out, 1, VirtualScreen::rows + 1);  // outside the area, blanked
  } else {
    moveTo(screen, 1, windowRows_, out);
    out += "\r\n";
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

std::string TerminalOutput::freshLineSequence() const {
  std::string out;
  if (windowRows_ >= VirtualScreen::rows) {
    appendCup(out, 1, VirtualScreen::rows);
  } else {
    appendCup(out, 1, windowRows_ > 0 ? windowRows_ : 1);
    out += "\r\n";
  }
  return out;
}

}  // namespace tabulith
