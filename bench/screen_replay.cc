/*
 * Rebuilds a screen from terminal output, one byte at a time, so that it can be compared with the
 * model screen. feed runs a small state machine whose state outlasts the call, so a sequence or
 * glyph may be split between two calls. Finished glyphs go to put and finished CSI sequences to
 * finishSequence; both work on the shared cursor and cells. Rows and columns count from 1, the
 * cell array from 0.
 */
#include "screen_replay.h"

#include "console/cp437.h"

namespace tabulith {

// The wrap is delayed: a glyph in the last column leaves the cursor one past it, and only the next
// glyph moves to a new row. A cursor move in between cancels the wrap. Nothing scrolls; a glyph
// outside the rows is dropped, but the column still advances.
void ScreenReplay::put(char32_t glyph) {
  if (column_ > VirtualScreen::columns) {
    column_ = 1;
    ++row_;
  }
  if (row_ >= 1 && row_ <= VirtualScreen::rows) {
    cells_[static_cast<size_t>((row_ - 1) * VirtualScreen::columns + column_ - 1)] = glyph;
  }
  ++column_;
}

void ScreenReplay::finishSequence(char final) {
  // Missing numbers count as 1: "5;10H" gives row 5, column 10, "H" gives 1, 1 and ";10H" gives
  // row 1, column 10.
  int numbers[2] = {1, 1};
  int which = 0;
  int value = 0;
  bool digits = false;
  for (size_t i = 0; i < csiLength_; ++i) {
    char c = csi_[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      if (which < 2 && digits) numbers[which] = value;
      ++which;
      value = 0;
      digits = false;
    }
  }
  if (which < 2 && digits) numbers[which] = value;
  switch (final) {
    case 'H':  // CUP
      row_ = numbers[0];
      column_ = numbers[1];
      break;
    case 'G':  // CHA
      column_ = numbers[0];
      break;
    case 'C':  // CUF
      column_ += numbers[0];
      break;
    case 'D':  // CUB
      column_ -= numbers[0];
      break;
    case 'd':  // VPA
      row_ = numbers[0];
      break;
    case 'X':  // ECH: blanks, the cursor stays
      // From column 5, "3X" blanks columns 5, 6 and 7; the count is cut at the end of the row.
      for (int c = column_; c < column_ + numbers[0] && c <= VirtualScreen::columns; ++c) {
        if (row_ >= 1 && row_ <= VirtualScreen::rows && c >= 1) {
          cells_[static_cast<size_t>((row_ - 1) * VirtualScreen::columns + c - 1)] = U' ';
        }
      }
      break;
    default:
      break;
  }
}

void ScreenReplay::feed(std::string_view bytes) {
  for (char ch : bytes) {
    auto byte = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::ground:
        if (byte == 0x1B) {
          state_ = State::escape;
        } else if (byte < 0x80) {
          put(byte);
        } else if (byte >= 0xC0) {
          utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
          // The mask keeps the lead byte's payload bits. For E2 95 90, two bytes are left and the
          // mask is 0x0F, giving 2, then 0x95, then 0x2550.
          codePoint_ = byte & (0x3Fu >> utf8Left_);
          state_ = State::utf8;
        }
        break;
      case State::escape:
        if (byte == '[') {
          csiLength_ = 0;
          state_ = State::csi;
        } else {
          if (byte == 'D') ++row_;  // IND
          if (byte == 'M') --row_;  // RI
          state_ = State::ground;
        }
        break;
      case State::csi:
        if (byte >= 0x40 && byte <= 0x7E) {
          finishSequence(static_cast<char>(byte));
          // When the buffer is full, further bytes are dropped, but the final byte still ends the
          // sequence.
          state_ = State::ground;
        } else if (csiLength_ < csi_.size()) {
          csi_[csiLength_++] = static_cast<char>(byte);
        }
        break;
      case State::utf8:
        codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
        if (--utf8Left_ == 0) {
          put(codePoint_);
          state_ = State::ground;
        }
        break;
    }
  }
}

bool ScreenReplay::matches(const VirtualScreen& screen) const {
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    for (int column = 1; column <= VirtualScreen::columns; ++column) {
      char32_t shown = cells_[static_cast<size_t>((row - 1) * VirtualScreen::columns + column - 1)];
      if (shown != cp437ToUnicode(screen.cell(column, row))) return false;
    }
  }
  return true;
}

int ScreenReplay::knownCells() const {
  int known = 0;
  // Adds 0 or 1 for each cell. Erased cells count as known, since they hold a blank.
  for (char32_t cell : cells_) known += cell != unknown;
  return known;
}

}  // namespace tabulith
