#pragma once

#include <cstdint>

#include "console/console.h"
#include "target/target_file.h"

namespace tabulith {

// The console as the program's routines use it: the same screen and keys,
// except that every wait for a key first ends the target file's joined
// reads. A display that joined its reads into a few therefore never answers
// a read made after a key from bytes read before it, however deep inside an
// editor the wait is: what a display shows is the file as it is then.
class KeyWaitConsole final : public Console {
 public:
  KeyWaitConsole(Console& console, TargetFile& target) : console_(console), target_(target) {}

  void moveCursor(int column, int row) override { console_.moveCursor(column, row); }
  void writeText(const Text& text) override { console_.writeText(text); }
  void writeChar(uint8_t ch) override { console_.writeChar(ch); }
  void writeNumber(int32_t value) override { console_.writeNumber(value); }
  void endLine() override { console_.endLine(); }
  void clearToLineEnd() override { console_.clearToLineEnd(); }
  uint8_t readKey() override;
  void finish() override { console_.finish(); }

 private:
  Console& console_;
  TargetFile& target_;
};

}  // namespace tabulith
