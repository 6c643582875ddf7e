/*
 * Plays a terminal's output stream into a model of the screen, so that what was sent can be
 * compared with a VirtualScreen. feed() passes each byte to the handler for state_, which outlives
 * the call, so a sequence may be split between two calls. Finished glyphs and cursor sequences
 * change cells_, column_ and row_, where 0 stands for an unknown place. Input outside the accepted
 * set goes to foreign() and impossible moves to misplace(); both keep their first report, and
 * reading goes on.
 */
#include "support/terminal_stream.h"

#include <algorithm>
#include <cstdio>

#include "base/cp437.h"

namespace tabulith {
namespace {

constexpr uint8_t escapeByte = 0x1B;
constexpr uint8_t bell = 0x07;
// Larger parameters mean the same to the model: off the screen.
constexpr int largestParameter = 9999;

// `digits` is a minimum: 7 with 2 digits gives "07", while 0x1F600 with 4 keeps all five.
std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

bool isCsiFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void TerminalStream::feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::ground:
        ground(byte);
        break;
      case State::escape:
        escape(byte);
        break;
      case State::csi:
        csi(byte);
        break;
      case State::foreignEscape:
        // ESC, intermediates 0x20 to 0x2F, then one final byte.
        if (byte == escapeByte) {
          // start_ holds where the current sequence began, for reports made once later bytes have
          // arrived.
          start_ = offset_;
          state_ = State::escape;
        } else if (byte < 0x20 || byte > 0x2F) {
          state_ = State::ground;
        }
        break;
      case State::foreignCsi:
        if (byte == escapeByte) {
          start_ = offset_;
          state_ = State::escape;
        } else if (isCsiFinal(byte)) {
          state_ = State::ground;
        }
        break;
      case State::osc:
        // Up to BEL, or to ESC \ (the ESC starts a sequence of its own,
        // already counted as foreign).
        if (byte == bell) {
          state_ = State::ground;
        } else if (byte == escapeByte) {
          start_ = offset_;
          state_ = State::escape;
        }
        break;
      case State::utf8:
        utf8(byte);
        break;
    }
    // Raised only after the handler ran, so inside the handlers offset_ is the position of the
    // current byte, counted over all calls of feed().
    ++offset_;
  }
}

void TerminalStream::ground(uint8_t byte) {
  if (byte == escapeByte) {
    start_ = offset_;
    state_ = State::escape;
  } else if (byte < 0x20 || byte == 0x7F) {
    // A terminal acts on it (a line feed, a bell, a backspace...).
    foreign(offset_, "control byte 0x" + hex(byte, 2));
    forgetCursor();
  } else if (byte < 0x80) {
    applyGlyph(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    utf8Left_ = utf8Length_ - 1;
    // Drops the length bits. For E2 95 91 the mask is 0x0F and leaves 2; the next bytes make it
    // 0x95 and then 0x2551, the double vertical line.
    codePoint_ = byte & (0x7Fu >> utf8Length_);
    start_ = offset_;
    state_ = State::utf8;
  } else {
    foreign(offset_, "invalid UTF-8 lead byte 0x" + hex(byte, 2));
  }
}

void TerminalStream::utf8(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    foreign(start_, "UTF-8 sequence cut short");
    state_ = State::ground;
    // This byte is not part of the broken sequence, so it is read afresh and may itself be a glyph
    // or an ESC.
    ground(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (--utf8Left_ > 0) return;
  state_ = State::ground;
  // Indexed by sequence length: E0 80 AF decodes to 0x2F, below the 0x800 that needs three bytes,
  // and is refused as overlong.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint_ < smallest[utf8Length_] || codePoint_ > 0x10FFFF || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) {
    foreign(start_, "invalid UTF-8 (overlong, a surrogate or past U+10FFFF)");
  } else if (codePoint_ <= 0x9F) {
    foreign(start_, "C1 control U+00" + hex(codePoint_, 2) + " encoded in UTF-8");
  } else {
    applyGlyph(codePoint_);
  }
}

void TerminalStream::escape(uint8_t byte) {
  // Ground is the default; the cases that expect more bytes set another state.
  state_ = State::ground;
  switch (byte) {
    case '[':
      parameters_ = {0, 0};
      // One parameter is assumed before any ';', and a value left at 0 later counts as 1.
      parameterCount_ = 1;
      state_ = State::csi;
      return;
    case 'D':  // IND
    case 'M':  // RI
      if (row_ == 0) {
        misplace(start_, std::string(byte == 'D' ? "IND" : "RI") + " with the cursor's row unknown");
      } else if (row_ == (byte == 'D' ? VirtualScreen::rows : 1)) {
        misplace(start_, std::string(byte == 'D' ? "IND" : "RI") + " at the screen's edge scrolls it");
      } else {
        row_ += byte == 'D' ? 1 : -1;
      }
      return;
    case ']':
      foreign(start_, "OSC");
      state_ = State::osc;
      return;
    case escapeByte:
      foreign(start_, "ESC ESC");
      start_ = offset_;
      state_ = State::escape;
      return;
    default:
      foreign(start_, "ESC 0x" + hex(byte, 2));
      if (byte >= 0x20 && byte <= 0x2F) state_ = State::foreignEscape;
      if (byte < 0x20) forgetCursor();
      return;
  }
}

void TerminalStream::csi(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    // Further parameters are counted but not stored, so applyCsi() can refuse the sequence without
    // writing past the array. "12;5" yields 12, 5 and a count of 2.
    if (parameterCount_ <= 2) {
      int& value = parameters_[static_cast<size_t>(parameterCount_ - 1)];
      // The cap at each digit also keeps a long run of digits from overflowing the int.
      value = std::min(value * 10 + (byte - '0'), largestParameter);
    }
  } else if (byte == ';') {
    ++parameterCount_;
  } else if (isCsiFinal(byte)) {
    state_ = State::ground;
    applyCsi(static_cast<char>(byte));
  } else if (byte == escapeByte) {
    foreign(start_, "CSI cut off by ESC");
    start_ = offset_;
    state_ = State::escape;
  } else {
    // A private marker (? < = >), ':', an intermediate or a control byte.
    foreign(start_, "CSI with byte 0x" + hex(byte, 2));
    state_ = State::foreignCsi;
  }
}

void TerminalStream::applyCsi(char final) {
  if (std::string_view("HGCDdX").find(final) == std::string_view::npos) {
    foreign(start_, std::string("CSI ") + final + ", not a cursor move or ECH");
    return;
  }
  if (parameterCount_ > (final == 'H' ? 2 : 1)) {
    foreign(start_, std::string("CSI ") + final + " with too many parameters");
    return;
  }
  const int n = std::max(parameters_[0], 1);
  const std::string name = std::string("CSI ") + final;
  // A terminal stops the cursor at the screen's edge.
  auto clamped = [&](int value, int last) {
    // From column 78, CUF 5 asks for 83: that is reported, and the cursor continues at 80.
    if (value < 1 || value > last) misplace(start_, name + " off the screen");
    return std::clamp(value, 1, last);
  };
  switch (final) {
    case 'H':  // CUP
      row_ = clamped(n, VirtualScreen::rows);
      column_ = clamped(std::max(parameters_[1], 1), VirtualScreen::columns);
      break;
    case 'G':  // CHA
      column_ = clamped(n, VirtualScreen::columns);
      break;
    case 'd':  // VPA
      row_ = clamped(n, VirtualScreen::rows);
      break;
    case 'C':  // CUF
    case 'D':  // CUB
      if (column_ == 0) {
        misplace(start_, name + " with the cursor's column unknown");
      } else {
        column_ = clamped(final == 'C' ? column_ + n : column_ - n, VirtualScreen::columns);
      }
      break;
    case 'X':  // ECH
      if (column_ == 0 || row_ == 0) {
        misplace(start_, "ECH with the cursor's place unknown");
      } else if (column_ + n - 1 > VirtualScreen::columns) {
        misplace(start_, "ECH past the row's end");
      } else {
        for (int c = column_; c < column_ + n; ++c) cells_[index(c, row_)] = U' ';
      }
      break;
  }
}

void TerminalStream::applyGlyph(char32_t codePoint) {
  // A one-byte glyph never set start_, which still belongs to an earlier sequence.
  const size_t at = codePoint < 0x80 ? offset_ : start_;
  if (column_ == 0 || row_ == 0) {
    misplace(at, "glyph U+" + hex(codePoint, 4) + " with the cursor's place unknown");
    return;
  }
  cells_[index(column_, row_)] = codePoint;
  if (column_ == VirtualScreen::columns) {
    // Whether the next glyph wraps or overwrites the last cell depends on the terminal's mode, so
    // the stream has to place the cursor again first.
    forgetCursor();
  } else {
    ++column_;
  }
}

void TerminalStream::foreign(size_t at, const std::string& what) {
  if (foreign_.empty()) foreign_ = "offset " + std::to_string(at) + ": " + what;
}

void TerminalStream::misplace(size_t at, const std::string& what) {
  if (misplaced_.empty()) misplaced_ = "offset " + std::to_string(at) + ": " + what;
}

std::string TerminalStream::foreignSequence() const {
  if (!foreign_.empty()) return foreign_;
  // Bytes ending inside a sequence leave state_ off ground, which is reported only when asked,
  // since another feed() could still complete it.
  if (state_ != State::ground) return "offset " + std::to_string(start_) + ": sequence cut off at the end";
  return "";
}

std::string TerminalStream::firstFault() const {
  std::string fault = foreignSequence();
  // A foreign sequence takes precedence even over an earlier misplacement.
  return fault.empty() ? misplaced_ : fault;
}

int TerminalStream::sentCells() const {
  // Counts cells, not glyphs: one written twice counts once, and one blanked by ECH counts as
  // sent.
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](char32_t c) { return c != neverSent; }));
}

bool TerminalStream::shows(const VirtualScreen& screen) const {
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    for (int column = 1; column <= VirtualScreen::columns; ++column) {
      if (glyph(column, row) != cp437ToUnicode(screen.cell(column, row))) return false;
    }
  }
  return true;
}

}  // namespace tabulith
