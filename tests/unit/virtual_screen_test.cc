// The console model's own rules: where the cursor goes, wrapping, scrolling,
// backspace, blanking, and which cells count as written.

#include "console/virtual_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

namespace tabulith {
namespace {

std::string row(const VirtualScreen& screen, int r) {
  std::string text = screen.rowText(r);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(VirtualScreenTest, MovesOutsideTheScreenLeaveTheCursorWhereItIs) {
  const struct {
    int column, row;
  } outside[] = {{0, 5}, {81, 5}, {10, 0}, {10, 26}, {0, 0}, {255, 255}};
  for (const auto& move : outside) {
    VirtualScreen screen;
    screen.moveCursor(7, 9);
    screen.moveCursor(move.column, move.row);
    EXPECT_EQ(screen.cursorColumn(), 7) << move.column << "," << move.row;
    EXPECT_EQ(screen.cursorRow(), 9) << move.column << "," << move.row;
  }
  VirtualScreen screen;
  screen.moveCursor(80, 25);
  EXPECT_EQ(screen.cursorColumn(), 80);
  EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(VirtualScreenTest, TextWrapsPastColumn80AndScrollsPastRow25) {
  VirtualScreen screen;
  screen.moveCursor(78, 3);
  screen.writeText("abcde");
  EXPECT_EQ(screen.rowText(3).substr(77), "abc");
  EXPECT_EQ(row(screen, 4), "de");
  EXPECT_EQ(screen.cursorColumn(), 3);
  EXPECT_EQ(screen.cursorRow(), 4);

  screen.moveCursor(1, 1);
  screen.writeText("top");
  screen.moveCursor(79, 25);
  screen.writeText("xyz");  // z goes to a new row 25; everything moves up one
  EXPECT_EQ(screen.rowText(2).substr(77), "abc");  // was row 3
  EXPECT_EQ(screen.rowText(24).substr(78), "xy");
  EXPECT_EQ(row(screen, 25), "z");
  EXPECT_EQ(row(screen, 3), "de");  // was row 4
  EXPECT_EQ(row(screen, 1), "");    // row 1 ("top") scrolled away; old row 2 was blank
  EXPECT_EQ(screen.cursorColumn(), 2);
  EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(VirtualScreenTest, EndLineGoesToColumn1OfTheNextRowAndScrollsAtTheBottom) {
  VirtualScreen screen;
  screen.moveCursor(40, 10);
  screen.endLine();
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 11);
  screen.moveCursor(5, 25);
  screen.writeText("last");
  screen.endLine();
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(row(screen, 24), "    last");
  EXPECT_EQ(row(screen, 25), "");
}

TEST(VirtualScreenTest, BackspaceMovesLeftWithoutWritingAndStopsAtColumn1) {
  VirtualScreen screen;
  screen.moveCursor(3, 2);
  screen.writeText("ab");
  screen.writeChar(8);
  EXPECT_EQ(screen.cursorColumn(), 4);
  EXPECT_EQ(row(screen, 2), "  ab");
  for (int i = 0; i < 10; ++i) screen.writeChar(8);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 2);
  // Inside a text, 8 is a character like any other: one cell, its glyph.
  screen.writeText(Text("x\by"));
  EXPECT_EQ(screen.cell(2, 2), 8);
  EXPECT_EQ(screen.cursorColumn(), 4);
}

TEST(VirtualScreenTest, ClearToLineEndBlanksTheRestOfTheRowAndKeepsTheCursor) {
  VirtualScreen screen;
  screen.moveCursor(1, 7);
  screen.writeText("0123456789");
  screen.moveCursor(5, 7);
  screen.clearToLineEnd();
  EXPECT_EQ(row(screen, 7), "0123");
  EXPECT_EQ(screen.cursorColumn(), 5);
  EXPECT_EQ(screen.cursorRow(), 7);
}

TEST(VirtualScreenTest, NumbersAreWrittenInDecimal) {
  VirtualScreen screen;
  screen.writeNumber(-32768);
  screen.writeChar(' ');
  screen.writeNumber(0);
  EXPECT_EQ(row(screen, 1), "-32768 0");
}

TEST(VirtualScreenTest, ChangedCellsAreDirtyUntilCleared) {
  VirtualScreen screen;
  screen.moveCursor(63, 1);
  screen.writeText("across a word boundary");  // cells 62 to 83
  screen.moveCursor(10, 25);
  screen.clearToLineEnd();
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    const bool written = (i >= 62 && i < 84) || i >= 24 * 80 + 9;
    ASSERT_EQ(screen.isDirty(i), written) << "cell " << i;
    ASSERT_EQ(screen.dirty().test(static_cast<size_t>(i)), written) << "cell " << i;
  }
  screen.clearDirty();
  for (int word = 0; word < VirtualScreen::dirtyWordCount; ++word) EXPECT_EQ(screen.dirtyWord(word), 0u);
  // Written again: only what changes is dirty; a first write always is,
  // even of the blank every cell starts with.
  screen.moveCursor(63, 1);
  screen.writeText("across a WORD boundary");
  screen.writeChar(' ');
  screen.moveCursor(1, 2);
  screen.writeChar(' ');
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    const bool changed = (i >= 71 && i < 75) || i == 84 || i == 80;
    ASSERT_EQ(screen.isDirty(i), changed) << "cell " << i;
  }
  screen.markAllDirty();
  EXPECT_TRUE(screen.isDirty(0));
  EXPECT_TRUE(screen.isDirty(VirtualScreen::cellCount - 1));
}

TEST(VirtualScreenTest, DirtyMeansChangedSinceTheLastClearWhateverHappenedBetween) {
  // The model: what each cell held at the last clearDirty() and whether it
  // had been written by then. Runs of writes in many rounds, some of them
  // putting back what was there (as a list drawn over with blanks and then
  // with its text again), never scrolling.
  std::mt19937 random(5);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  VirtualScreen screen;
  std::array<uint8_t, VirtualScreen::cellCount> clean{};
  std::array<bool, VirtualScreen::cellCount> drawnWhenClean{};
  std::array<bool, VirtualScreen::cellCount> drawn{};
  clean.fill(' ');
  for (int round = 0; round < 200; ++round) {
    for (int write = pick(0, 12); write > 0; --write) {
      const int row = pick(1, 23);  // a write of up to 100 never reaches past row 25
      const int column = pick(1, 80);
      const int length = pick(1, 100);
      const uint8_t code = static_cast<uint8_t>(pick(0, 3) == 0 ? ' ' : pick(0, 255));
      screen.moveCursor(column, row);
      Text text;
      const int first = (row - 1) * 80 + column - 1;
      for (int k = 0; k < length; ++k) text.append(pick(0, 1) ? code : screen.cellAt(first + k));
      screen.writeText(text);
      for (int k = 0; k < length; ++k) drawn[static_cast<size_t>((row - 1) * 80 + column - 1 + k)] = true;
    }
    const std::bitset<VirtualScreen::cellCount> dirty = screen.dirty();
    const CellBits touched = screen.touchedCells();
    for (int i = 0; i < VirtualScreen::cellCount; ++i) {
      const auto k = static_cast<size_t>(i);
      const bool expected = drawn[k] && (!drawnWhenClean[k] || screen.cellAt(i) != clean[k]);
      ASSERT_EQ(dirty.test(k), expected) << "round " << round << ", cell " << i;
      ASSERT_EQ(screen.isDirty(i), expected) << "round " << round << ", cell " << i;
      if (expected) {
        ASSERT_TRUE(testBit(touched, i)) << "round " << round << ", cell " << i;
      }
    }
    if (pick(0, 2) != 0) {
      screen.clearDirty();
      for (int i = 0; i < VirtualScreen::cellCount; ++i) clean[static_cast<size_t>(i)] = screen.cellAt(i);
      drawnWhenClean = drawn;
    }
  }
}

TEST(VirtualScreenTest, ACellGivenItsOldCodeBackIsNotDirty) {
  VirtualScreen screen;
  screen.moveCursor(3, 4);
  screen.writeText("Dune Skiff");
  screen.clearDirty();
  // A list row drawn over with blanks and then with its text again.
  screen.moveCursor(3, 4);
  screen.writeText("                         ");
  screen.moveCursor(3, 4);
  screen.writeText("Dune Skiff");
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    // The blanks after the text are written for the first time.
    const bool firstWrite = i >= 3 * 80 + 12 && i < 3 * 80 + 27;
    ASSERT_EQ(screen.isDirty(i), firstWrite) << "cell " << i;
  }
}

}  // namespace
}  // namespace tabulith
