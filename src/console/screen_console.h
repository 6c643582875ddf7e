#pragma once

#include "console/console.h"
#include "console/virtual_screen.h"

namespace tabulith {

// A console whose output goes to a VirtualScreen; subclasses say where keys
// come from and what finish() gives back.
class ScreenConsole : public Console {
 public:
  void moveCursor(int column, int row) override { screen_.moveCursor(column, row); }
  void writeText(const Text& text) override { screen_.writeText(text); }
  void writeChar(uint8_t ch) override { screen_.writeChar(ch); }
  void writeNumber(int32_t value) override { screen_.writeNumber(value); }
  void endLine() override { screen_.endLine(); }
  void clearToLineEnd() override { screen_.clearToLineEnd(); }

  const VirtualScreen& screen() const { return screen_; }

 protected:
  VirtualScreen screen_;
};

}  // namespace tabulith
