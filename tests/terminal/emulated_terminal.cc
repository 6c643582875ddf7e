#include "emulated_terminal.h"

#include <vterm.h>

namespace tabulith {

EmulatedTerminal::EmulatedTerminal(int columns, int rows)
    : vt_(vterm_new(rows, columns)), columns_(columns), rows_(rows) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() { vterm_free(vt_); }

void EmulatedTerminal::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void EmulatedTerminal::fillWithOldContents() {
  std::string bytes;
  for (int row = 1; row <= rows_; ++row) {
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
  auto at = [](size_t i, const char* what) {
    return "offset " + std::to_string(i) + ": " + what;
  };
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      size_t j = i + 1;
      // IND and RI: one row down or up.
      if (j < bytes.size() && (bytes[j] == 'D' || bytes[j] == 'M')) {
        i = j + 1;
        continue;
      }
      if (j >= bytes.size() || bytes[j] != '[') return at(i, "ESC not starting a CSI");
      ++j;
      // CUP with up to two parameters; CHA, CUF, CUB, VPA and ECH with at
      // most one. A parameter left out is 1.
      int numbers = 0;
      for (;;) {
        while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') ++j;
        if (j < bytes.size() && bytes[j] == ';') {
          ++numbers;
          ++j;
          continue;
        }
        break;
      }
      if (j >= bytes.size()) return at(i, "unfinished CSI");
      const char final = bytes[j];
      if (std::string_view("HGCDdX").find(final) == std::string_view::npos) return at(i, "CSI other than a cursor move or ECH");
      if (numbers > (final == 'H' ? 1 : 0)) return at(i, "too many CSI parameters");
      i = j + 1;
      continue;
    }
    size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return at(i, "invalid UTF-8");
    char32_t cp = length == 1 ? b : b & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return at(i, "invalid UTF-8");
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return at(i, "control character");
    i += length;
  }
  return {};
}

}  // namespace tabulith
