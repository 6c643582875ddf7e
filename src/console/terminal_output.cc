#include "console/terminal_output.h"

#include <bit>
#include <cstring>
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
  if (value < 10) return 1;
  if (value < 100) return 2;
  int count = 3;
  for (value /= 1000; value > 0; value /= 10) ++count;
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

// The decimal digits of `value` (0 or more) from `next` on; returns the
// end. Rows and columns mostly have one or two.
char* putNumber(char* next, int value) {
  if (value < 10) {
    *next = static_cast<char>('0' + value);
    return next + 1;
  }
  if (value < 100) {
    next[0] = static_cast<char>('0' + value / 10);
    next[1] = static_cast<char>('0' + value % 10);
    return next + 2;
  }
  char* end = next + digits(value);
  formatNumber(end, value);
  return end;
}

// ESC [ n final, with n left out when it is 1 (the default of every
// sequence used here).
char* putCsi(char* next, int n, char final) {
  *next++ = '\x1b';
  *next++ = '[';
  if (n != 1) next = putNumber(next, n);
  *next++ = final;
  return next;
}

void appendCsi(ByteSink& out, int n, char final) { out.done(putCsi(out.room(16), n, final)); }

int csiLength(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

}  // namespace

TerminalOutput::TerminalOutput(const TerminalProfile& profile) : profile_(profile) {
  longestGlyph_ = GlyphSet::longestGlyph + std::max(profile_.lineDrawingOn.size(), profile_.lineDrawingOff.size());
  // Costs beyond any CUP stand for a move the terminal cannot make.
  constexpr uint8_t impossible = 255;
  for (size_t n = 1; n < MoveCosts::size; ++n) {
    const auto csi = static_cast<uint8_t>(csiLength(static_cast<int>(n)));
    moveCosts_.toRow[n] = profile_.rowAddress ? csi : impossible;
    moveCosts_.toColumn[n] = profile_.columnAddress ? csi : impossible;
    moveCosts_.forward[n] = profile_.cursorForward ? csi : impossible;
    moveCosts_.back[n] = profile_.cursorBack ? csi : impossible;
  }
  // ESC [ row ; column H, or ESC [ row H for column 1 (ESC [ H for the top
  // left corner), as appendCup writes it.
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    for (int column = 1; column <= VirtualScreen::columns; ++column) {
      const int length = column == 1 ? 3 + (row == 1 ? 0 : digits(row)) : 4 + digits(row) + digits(column);
      moveCosts_.cup[static_cast<size_t>(row)][static_cast<size_t>(column)] = static_cast<uint8_t>(length);
    }
  }
}

void TerminalOutput::setWindow(int columns, int rows) {
  if (columns == windowColumns_ && rows == windowRows_) return;
  const bool wasTooSmall = windowTooSmall();
  windowColumns_ = columns;
  windowRows_ = rows;
  if (wasTooSmall && !windowTooSmall()) clearPending_ = true;
  resendAll();
}

void TerminalOutput::resendAll() {
  for (int w = 0; w < cellWordCount; ++w) known_[static_cast<size_t>(w)] &= ~written_[static_cast<size_t>(w)];
  resend_ = written_;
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

bool TerminalOutput::shows(int i, uint8_t code) const {
  return testBit(known_, i) && shownCodes_[static_cast<size_t>(i)] == code;
}

uint64_t TerminalOutput::erasableCells(const CellCodes& cells, int word) {
  const auto w = static_cast<size_t>(word);
  if (((erasableWords_ >> word) & 1u) == 0) {
    // Cells that are to become blank, or are known to be blank already; a
    // cell the terminal may show anything in is not one, so nothing the
    // program never drew is erased.
    const uint64_t showsBlank = known_[w] & cellsHolding(shownCodes_, blank, word);
    erasable_[w] = cellsHolding(cells, blank, word) & (toSend_[w] | showsBlank);
    erasableWords_ |= uint32_t{1} << word;
  }
  return erasable_[w];
}

int TerminalOutput::blankRun(const CellCodes& cells, int first, int end) {
  int c = first;
  while (c < end) {
    const uint64_t rest = erasableCells(cells, c / 64) >> (c % 64);
    const int ones = std::countr_one(rest);
    const int available = 64 - c % 64;
    c += std::min(ones, available);
    if (ones < available) break;
  }
  return std::min(c, end) - first;
}

void TerminalOutput::setShownBlank(int first, int count) {
  std::memset(shownCodes_.data() + first, blank, static_cast<size_t>(count));
  setBits(known_, first, count);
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
    if (!shows(index(c, row), code) || glyph.lineDrawing != inLineDrawing_) return -1;
    length += glyph.length;
  }
  return length;
}

void TerminalOutput::appendCup(ByteSink& out, int column, int row) const {
  if (!profile_.cursorAddressTemplate.empty()) {
    out.append(profile_.cursorAddress(column, row));
    return;
  }
  // ESC [ row ; column H, or ESC [ row H for column 1 (ESC [ H for the top
  // left corner).
  char* next = out.room(32);
  *next++ = '\x1b';
  *next++ = '[';
  if (row != 1 || column != 1) next = putNumber(next, row);
  if (column != 1) {
    *next++ = ';';
    next = putNumber(next, column);
  }
  *next++ = 'H';
  out.done(next);
}

int TerminalOutput::cupLength(int column, int row) const {
  if (!profile_.cursorAddressTemplate.empty()) {
    return static_cast<int>(profile_.cursorAddress(column, row).size());
  }
  return moveCosts_.cup[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TerminalOutput::moveTo(const VirtualScreen& screen, int column, int row, ByteSink& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  // The shortest way there: a full CUP always works; with the cursor's
  // place known, a move along its column (IND, RI or VPA) and then along
  // the row (CHA, CUF, CUB, or re-sending the glyphs in between) may be
  // shorter. IND and RI are used one row down or up only, never at the
  // screen's edge, so they never scroll. The costs come from moveCosts_.
  if (cursorColumn_ != 0) {
    enum class Vertical { none, down, up, toRow } vertical = Vertical::none;
    int verticalCost = 0;
    if (row != cursorRow_) {
      if (row == cursorRow_ + 1 && profile_.index) {
        vertical = Vertical::down;
        verticalCost = 2;
      } else if (row == cursorRow_ - 1 && profile_.index) {
        vertical = Vertical::up;
        verticalCost = 2;
      } else {
        vertical = Vertical::toRow;
        verticalCost = moveCosts_.toRow[static_cast<size_t>(row)];
      }
    }
    enum class Horizontal { none, toColumn, forward, back, gap } horizontal = Horizontal::none;
    int horizontalCost = 0;
    if (column != cursorColumn_) {
      horizontal = Horizontal::toColumn;
      horizontalCost = moveCosts_.toColumn[static_cast<size_t>(column)];
      if (column > cursorColumn_) {
        const int forwardCost = moveCosts_.forward[static_cast<size_t>(column - cursorColumn_)];
        if (forwardCost < horizontalCost) {
          horizontal = Horizontal::forward;
          horizontalCost = forwardCost;
        }
        const int gap = gapLength(screen, row, column);
        if (gap >= 0 && gap < horizontalCost) {
          horizontal = Horizontal::gap;
          horizontalCost = gap;
        }
      } else {
        const int backCost = moveCosts_.back[static_cast<size_t>(cursorColumn_ - column)];
        if (backCost < horizontalCost) {
          horizontal = Horizontal::back;
          horizontalCost = backCost;
        }
      }
    }
    if (verticalCost + horizontalCost < cupLength(column, row)) {
      // Both moves at once; a gap's glyphs go after them.
      char* next = out.room(32);
      switch (vertical) {
        case Vertical::none:
          break;
        case Vertical::down:
          *next++ = '\x1b';  // IND
          *next++ = 'D';
          break;
        case Vertical::up:
          *next++ = '\x1b';  // RI
          *next++ = 'M';
          break;
        case Vertical::toRow:
          next = putCsi(next, row, 'd');  // VPA
          break;
      }
      switch (horizontal) {
        case Horizontal::none:
        case Horizontal::gap:
          break;
        case Horizontal::toColumn:
          next = putCsi(next, column, 'G');  // CHA
          break;
        case Horizontal::forward:
          next = putCsi(next, column - cursorColumn_, 'C');  // CUF
          break;
        case Horizontal::back:
          next = putCsi(next, cursorColumn_ - column, 'D');  // CUB
          break;
      }
      if (horizontal == Horizontal::gap) {
        // At most four glyphs the terminal shows already, in the character
        // set selected now (gapLength), so with no shift between them.
        for (int c = cursorColumn_; c < column; ++c) {
          const GlyphSet::Glyph& glyph = profile_.glyphs.glyph(screen.cell(c, row));
          std::memcpy(next, glyph.bytes.data(), sizeof glyph.bytes);
          next += glyph.length;
        }
      }
      out.done(next);
      cursorColumn_ = column;
      cursorRow_ = row;
      return;
    }
  }
  appendCup(out, column, row);
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalOutput::appendGlyph(ByteSink& out, uint8_t code) {
  const GlyphSet::Glyph& glyph = profile_.glyphs.glyph(code);
  if (glyph.lineDrawing != inLineDrawing_) {
    out.append(glyph.lineDrawing ? profile_.lineDrawingOn : profile_.lineDrawingOff);
    inLineDrawing_ = glyph.lineDrawing;
  }
  out.append(glyph.text());
}

void TerminalOutput::leaveLineDrawing(ByteSink& out) {
  if (!inLineDrawing_) return;
  out.append(profile_.lineDrawingOff);
  inLineDrawing_ = false;
}

void TerminalOutput::eraseToWindowEnd(ByteSink& out, int column, int row) {
  if (!profile_.eraseLine.empty()) {
    out.append(profile_.eraseLine);
  } else {
    // Blanks up to the window's edge, except in its last cell, which would
    // make some terminals scroll.
    const int count = windowColumns_ - column + (row == windowRows_ ? 0 : 1);
    for (int k = 0; k < count; ++k) out.append(' ');
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void TerminalOutput::blankOutside(ByteSink& out) {
  if (windowColumns_ > VirtualScreen::columns) {
    for (int row = 1; row <= visibleRows(); ++row) {
      appendCup(out, VirtualScreen::columns + 1, row);
      eraseToWindowEnd(out, VirtualScreen::columns + 1, row);
    }
  }
  if (windowRows_ > VirtualScreen::rows) {
    appendCup(out, 1, VirtualScreen::rows + 1);
    if (!profile_.eraseBelow.empty()) {
      out.append(profile_.eraseBelow);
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

void TerminalOutput::clearWindow(ByteSink& out) {
  if (!profile_.clearScreen.empty()) {
    out.append(profile_.clearScreen);
  } else if (!profile_.eraseBelow.empty()) {
    appendCup(out, 1, 1);
    out.append(profile_.eraseBelow);
  } else {
    for (int row = 1; row <= windowRows_; ++row) {
      appendCup(out, 1, row);
      eraseToWindowEnd(out, 1, row);
    }
  }
  known_.fill(0);
  setShownBlank(0, visibleRows() * VirtualScreen::columns);
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void TerminalOutput::showNotice(ByteSink& out) {
  clearWindow(out);
  std::string notice =
      "Tabulith needs 80x24; the window is " + std::to_string(windowColumns_) + "x" + std::to_string(windowRows_);
  // Never up to the window's last column, where a terminal may wrap.
  if (static_cast<int>(notice.size()) >= windowColumns_)
    notice.resize(static_cast<size_t>(windowColumns_ > 1 ? windowColumns_ - 1 : 0));
  appendCup(out, 1, 1);
  out.append(notice);
  noticeShown_ = true;
}

void TerminalOutput::render(const VirtualScreen& screen, std::string& bytes) {
  ByteSink out(bytes);
  renderInto(screen, out);
  out.finish();
}

void TerminalOutput::renderInto(const VirtualScreen& screen, ByteSink& out) {
  // The cells that may have changed: the encoder compares them with what
  // the terminal shows, which is the finer test.
  const CellBits touched = screen.touchedCells();
  // Written cells that the window does not show now are sent once it does.
  const int shownCells = windowTooSmall() ? 0 : visibleRows() * VirtualScreen::columns;
  for (int w = shownCells / 64; w < cellWordCount; ++w) {
    const auto k = static_cast<size_t>(w);
    // Only the part of the word at and after shownCells.
    const int skip = shownCells - w * 64;
    const uint64_t outside = skip > 0 ? touched[k] & (~uint64_t{0} << skip) : touched[k];
    written_[k] |= outside;
    known_[k] &= ~outside;
  }
  if (windowTooSmall()) {
    if (!noticeShown_) showNotice(out);
    return;
  }
  if (clearPending_) {
    clearWindow(out);
    clearPending_ = false;
    resend_ = written_;
    blankOutsidePending_ = false;
  }
  if (blankOutsidePending_) {
    blankOutside(out);
    blankOutsidePending_ = false;
  }

  // What to send: the touched cells and those to send again, where the
  // terminal is not known to show their code.
  const CellCodes& cells = screen.cells();
  for (int w = 0; w < cellWordCount; ++w) {
    const auto k = static_cast<size_t>(w);
    const uint64_t candidates = touched[k] | resend_[k];
    toSend_[k] = candidates == 0 ? 0 : candidates & (~known_[k] | differingCells(cells, shownCodes_, w));
  }
  resend_.fill(0);
  // Worked out word by word as the runs reach them. The cells a run has
  // sent or erased change what the terminal shows, but no run looks back.
  erasableWords_ = 0;

  // In screen order: a cursor move to the first cell to send, then the run
  // of glyphs up to the first cell in the row that is not to be sent or
  // that starts a blank run worth erasing.
  const bool erases = profile_.eraseCharacters;
  bool sentGlyphs = false;
  for (int i = nextSetBit(toSend_, 0); i >= 0 && i < shownCells; i = nextSetBit(toSend_, i)) {
    const int rowStart = i - i % VirtualScreen::columns;
    const int rowEnd = rowStart + VirtualScreen::columns;
    const int column = i - rowStart + 1;
    const int row = i / VirtualScreen::columns + 1;
    // Cells before this one are known not to start a blank run to erase.
    int noEraseBefore = i;
    if (erases && cells[static_cast<size_t>(i)] == blank) {
      const int run = blankRun(cells, i, rowEnd);
      if (run >= minimumErase) {
        moveTo(screen, column, row, out);
        appendCsi(out, run, 'X');  // ECH: erases, the cursor stays
        setShownBlank(i, run);
        setBits(written_, i, run);
        i += run;
        continue;
      }
      noEraseBefore = i + run;
    }
    moveTo(screen, column, row, out);

    // The glyphs go straight into `out`, sized for the most they can take
    // (and the spare bytes of the last glyph's copy, GlyphSet::Glyph) and
    // cut to what was written. A blank that may start a run worth erasing
    // ends the run of glyphs.
    constexpr size_t spareBytes = sizeof(GlyphSet::Glyph::bytes) - GlyphSet::longestGlyph;
    int end = i + setBitsFrom(toSend_, i, rowEnd);
    char* next = out.room(static_cast<size_t>(end - i) * longestGlyph_ + spareBytes);
    const GlyphSet& glyphs = profile_.glyphs;
    bool lineDrawing = inLineDrawing_;
    for (int c = i; c < end; ++c) {
      const uint8_t code = cells[static_cast<size_t>(c)];
      if (code == blank && c >= noEraseBefore && erases) {
        const int run = blankRun(cells, c, rowEnd);
        if (run >= minimumErase) {
          end = c;
          break;
        }
        noEraseBefore = c + run;
      }
      shownCodes_[static_cast<size_t>(c)] = code;
      const GlyphSet::Glyph& glyph = glyphs.glyph(code);
      if (glyph.lineDrawing != lineDrawing) {
        lineDrawing = glyph.lineDrawing;
        const std::string& shift = lineDrawing ? profile_.lineDrawingOn : profile_.lineDrawingOff;
        for (char byte : shift) *next++ = byte;
      }
      std::memcpy(next, glyph.bytes.data(), sizeof glyph.bytes);
      next += glyph.length;
    }
    inLineDrawing_ = lineDrawing;
    out.done(next);
    setBits(known_, i, end - i);
    setBits(written_, i, end - i);
    sentGlyphs = true;
    if (end < rowEnd) {
      cursorColumn_ = column + (end - i);
    } else {
      // Terminals differ in where a glyph in the last column leaves the cursor.
      cursorColumn_ = 0;
      cursorRow_ = 0;
    }
    i = end;
  }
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
      out.append(profile_.hideCursor);
      cursorHidden_ = true;
    }
    return;
  }
  if (cursorHidden_) {
    out.append(profile_.showCursor);
    cursorHidden_ = false;
  }
  moveTo(screen, screen.cursorColumn(), screen.cursorRow(), out);
}

void TerminalOutput::moveToFreshLine(const VirtualScreen& screen, std::string& bytes) {
  ByteSink out(bytes);
  moveToFreshLine(screen, out);
  out.finish();
}

void TerminalOutput::moveToFreshLine(const VirtualScreen& screen, ByteSink& out) {
  if (windowTooSmall()) {
    // Below the notice.
    if (windowRows_ >= 2) {
      appendCup(out, 1, 2);
    } else {
      out.append("\r\n");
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
      const int i = index(column, row);
      if (!testBit(known_, i) || !isBlankGlyph(shownCodes_[static_cast<size_t>(i)])) blankAlready = false;
    }
    if (!blankAlready) {
      if (!profile_.eraseLine.empty()) {
        out.append(profile_.eraseLine);
      } else {
        out.append(std::string(VirtualScreen::columns, ' '));
        appendCup(out, 1, row);
      }
      setShownBlank(index(1, row), VirtualScreen::columns);
    }
  } else if (windowRows_ > VirtualScreen::rows) {
    appendCup(out, 1, VirtualScreen::rows + 1);  // outside the area, blanked
  } else {
    moveTo(screen, 1, windowRows_, out);
    out.append("\r\n");
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

std::string TerminalOutput::freshLineSequence() const {
  std::string bytes;
  ByteSink out(bytes);
  if (windowRows_ >= VirtualScreen::rows) {
    appendCup(out, 1, VirtualScreen::rows);
  } else {
    appendCup(out, 1, windowRows_ > 0 ? windowRows_ : 1);
    out.append("\r\n");
  }
  out.finish();
  return bytes;
}

}  // namespace tabulith
