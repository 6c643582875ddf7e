#pragma once

#include <array>
#include <string_view>

#include "console/virtual_screen.h"

namespace tabulith {

// Plays back what TerminalConsole sent, the way a terminal would show it,
// to check that the bytes counted really carry the screen: cursor
// positions (CSI row ; column H) and UTF-8 glyphs are applied, any other
// escape sequence is skipped. Cells nothing was sent to stay unknown.
class ScreenReplay {
 public:
  ScreenReplay() { cells_.fill(unknown); }

  void feed(std::string_view bytes);

  // True if every cell has been sent and shows the glyph of the model's cell.
  bool matches(const VirtualScreen& screen) const;
  // How many cells have been sent at least once.
  int knownCells() const;

 private:
  static constexpr char32_t unknown = 0xFFFFFFFF;
  void put(char32_t glyph);
  void finishSequence(char final);

  std::array<char32_t, VirtualScreen::cellCount> cells_{};
  int column_ = 1;
  int row_ = 1;
  enum class State { ground, escape, csi, utf8 } state_ = State::ground;
  std::string_view::size_type csiLength_ = 0;
  std::array<char, 32> csi_{};
  char32_t codePoint_ = 0;
  int utf8Left_ = 0;
};

}  // namespace tabulith
