#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <string>

#include "console/cp437.h"
#include "emulated_terminal.h"

namespace tabulith {
namespace {

// A VirtualScreen sent through TerminalOutput to an emulated terminal that
// showed something else before, as the program's screen reaches a real one.
class TerminalOutputTest : public ::testing::Test {
 protected:
  TerminalOutputTest() { terminal.fillWithOldContents(); }

  // Sends what changed, as TerminalConsole does before each wait for a key,
  // and returns the bytes.
  std::string flush() {
    written |= screen.dirty();
    std::string out;
    output.render(screen, out);
    screen.clearDirty();
    EXPECT_EQ(onlyCursorPositionsAndGlyphs(out), "");
    terminal.feed(out);
    return out;
  }

  // Every cell the program wrote shows its glyph, every other one what was
  // there before, and the cursor is where the program put it.
  void expectTerminalMatchesScreen() {
    for (int row = 1; row <= VirtualScreen::rows; ++row) {
      for (int column = 1; column <= VirtualScreen::columns; ++column) {
        bool ours = written.test((row - 1) * VirtualScreen::columns + column - 1);
        char32_t expected = ours ? cp437ToUnicode(screen.cell(column, row))
                                 : EmulatedTerminal::oldContents(column, row);
        ASSERT_EQ(static_cast<uint32_t>(terminal.glyph(column, row)), static_cast<uint32_t>(expected))
            << "column " << column << ", row " << row << (ours ? ", code " : ", never written")
            << (ours ? std::to_string(screen.cell(column, row)) : "");
        ASSERT_EQ(terminal.width(column, row), 1) << "column " << column << ", row " << row;
      }
    }
    EXPECT_EQ(terminal.cursorColumn(), screen.cursorColumn());
    EXPECT_EQ(terminal.cursorRow(), screen.cursorRow());
  }

  void writeAt(int column, int row, const Text& text) {
    screen.moveCursor(column, row);
    screen.writeText(text);
  }

  VirtualScreen screen;
  TerminalOutput output;
  EmulatedTerminal terminal;
  // Every cell the program has written, from the screen's own dirty bits.
  std::bitset<VirtualScreen::cellCount> written;
};

Text codes(int first, int last) {
  Text text;
  for (int code = first; code <= last; ++code) text.append(static_cast<uint8_t>(code));
  return text;
}

TEST_F(TerminalOutputTest, TerminalFollowsTheScreenThroughChanges) {
  writeAt(1, 1, "Tabulith");
  screen.moveCursor(1, 25);
  flush();
  expectTerminalMatchesScreen();

  // Overwrites, partly with the same characters.
  writeAt(3, 1, "bXl");
  writeAt(10, 3, "\xC9\xCD\xCD\xBB");
  flush();
  expectTerminalMatchesScreen();

  // Every code, control codes and 255 included, written as characters.
  writeAt(1, 5, codes(0, 127));
  screen.writeText(codes(128, 255));
  flush();
  expectTerminalMatchesScreen();

  // Runs that reach column 80 and go on in the next row.
  writeAt(75, 10, "0123456789");
  writeAt(79, 12, "\xDB\xDB");
  flush();
  expectTerminalMatchesScreen();

  // Blanking the rest of a row, backspace and numbers.
  screen.moveCursor(40, 5);
  screen.clearToLineEnd();
  screen.moveCursor(5, 14);
  screen.writeNumber(-2147483647 - 1);
  screen.writeChar(8);
  screen.writeChar(8);
  screen.writeChar('#');
  flush();
  expectTerminalMatchesScreen();
}

TEST_F(TerminalOutputTest, RandomDrawingWithoutScrolling) {
  std::mt19937 random(20240611);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int step = 0; step < 400; ++step) {
    switch (pick(0, 4)) {
      case 0: {
        Text text;
        for (int n = pick(1, 70); n > 0; --n) text.append(static_cast<uint8_t>(pick(0, 255)));
        writeAt(pick(1, 80), pick(1, 22), text);
        break;
      }
      case 1:
        writeAt(pick(1, 80), pick(1, 23), repeated(static_cast<uint8_t>(pick(0, 255)), pick(1, 5)));
        break;
      case 2:
        screen.moveCursor(pick(1, 80), pick(1, 24));
        screen.clearToLineEnd();
        break;
      case 3:
        screen.moveCursor(pick(1, 80), pick(1, 24));
        screen.writeChar(static_cast<uint8_t>(pick(0, 255)));
        break;
      default:
        screen.moveCursor(pick(0, 81), pick(0, 26));
        break;
    }
    if (pick(0, 3) == 0) {
      flush();
      expectTerminalMatchesScreen();
    }
  }
  flush();
  expectTerminalMatchesScreen();
}

TEST_F(TerminalOutputTest, ScrollSendsTheWholeScreen) {
  writeAt(1, 1, "first row");
  writeAt(1, 25, "last row");
  flush();
  screen.endLine();  // scrolls: "last row" moves up to row 24
  screen.writeText("new last row");
  flush();
  EXPECT_EQ(written.count(), static_cast<size_t>(VirtualScreen::cellCount));
  expectTerminalMatchesScreen();
}

TEST_F(TerminalOutputTest, ResendAllRedrawsOnlyWhatTheProgramWrote) {
  writeAt(1, 1, "Header");
  writeAt(20, 10, "\xB3 middle \xB3");
  screen.moveCursor(1, 25);
  flush();

  // The window was resized and the terminal lost everything: it now shows
  // other old contents, and the cursor is elsewhere.
  terminal.fillWithOldContents();
  terminal.feed("\x1b[12;40H");
  output.resendAll();
  flush();
  expectTerminalMatchesScreen();

  // Nothing is resent twice.
  EXPECT_EQ(flush(), "");
}

TEST_F(TerminalOutputTest, SendsOnlyWhatChanged) {
  writeAt(1, 2, "abcdefgh");
  screen.moveCursor(1, 25);
  flush();
  EXPECT_EQ(flush(), "");

  // The same text again: dirty cells that the terminal already shows.
  writeAt(1, 2, "abcdefgh");
  screen.moveCursor(1, 25);
  EXPECT_EQ(flush(), "");

  writeAt(3, 2, "X");
  screen.moveCursor(1, 25);
  EXPECT_EQ(flush(), "\x1b[2;3HX\x1b[25H");

  // Two changes with a short gap between them: the gap is sent again in
  // place of a second cursor position. From the known cursor in column 1,
  // a row move and the glyph already in column 1 beat a CUP as well.
  writeAt(2, 2, "B");
  writeAt(5, 2, "E");
  screen.moveCursor(1, 25);
  EXPECT_EQ(flush(), "\x1b[2daBXdE\x1b[25H");

  // A gap the terminal shows something unknown in is never sent: the
  // cursor moves along the row instead.
  writeAt(1, 3, "ab");
  writeAt(5, 3, "e");
  screen.moveCursor(1, 25);
  EXPECT_EQ(flush(), "\x1b[3Hab\x1b[5Ge\x1b[25H");

  // A long run of cells that become blank is erased, not sent as blanks.
  writeAt(1, 4, "0123456789abcdefghij");
  screen.moveCursor(1, 25);
  flush();
  writeAt(3, 4, Text().paddedTo(15));
  screen.moveCursor(1, 25);
  EXPECT_EQ(flush(), "\x1b[4;3H\x1b[15X\x1b[25H");

  // Only the cursor moved.
  screen.moveCursor(9, 2);
  EXPECT_EQ(flush(), "\x1b[2;9H");
  expectTerminalMatchesScreen();
}

}  // namespace
}  // namespace tabulith
