// The console model's own rules: where the cursor goes, wrapping, scrolling,
// backspace, blanking, and which cells count as touched.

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
  const struct { int column, row; } outside[] = {{0, 5}, {81, 5}, {10, 0}, {10, 26}, {0, 0}, {255, 255}};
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
  screen.writeText("xyz");                         // z goes to a new row 25; everything moves up one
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

TEST(VirtualScreenTest, WrittenCellsAreTouchedUntilCleared) {
  VirtualScreen screen;
  screen.moveCursor(63, 1);
  screen.writeText("across a word boundary");  // cells 62 to 83
  screen.moveCursor(10, 25);
  screen.clearToLineEnd();
  const auto written = [](int i) { return (i >= 62 && i < 84) || i >= 24 * 80 + 9; };
  CellBits touched = screen.touchedCells();
  for (int i = 0; i < VirtualScreen::cellCount; ++i) ASSERT_EQ(testBit(touched, i), written(i)) << "cell " << i;
  screen.clearTouched();
  touched = screen.touchedCells();
  for (int i = 0; i < VirtualScreen::cellCount; ++i) ASSERT_FALSE(testBit(touched, i)) << "cell " << i;
  // One cell written again touches the cells written before in its word,
  // whether they changed or not, and no cell never written.
  screen.moveCursor(1, 2);
  screen.writeChar(' ');
  touched = screen.touchedCells();
  for (int i = 0; i < VirtualScreen::cellCount; ++i) {
    ASSERT_EQ(testBit(touched, i), (i >= 64 && i < 84) || i == 80) << "cell " << i;
  }
  EXPECT_EQ(screen.rowText(1).substr(62), "across a word boun");
  EXPECT_EQ(row(screen, 2), " ary");
  screen.markAllTouched();
  touched = screen.touchedCells();
  EXPECT_TRUE(testBit(touched, 0));
  EXPECT_TRUE(testBit(touched, VirtualScreen::cellCount - 1));
}

TEST(VirtualScreenTest, TouchedCellsAreTheWrittenOnesOfEachWordWrittenSinceTheLastClear) {
  // The model: what each cell holds, whether it was ever written and which
  // 64-cell words were written since the last clearTouched(). Runs of writes
  // in many rounds, some of them putting back what was there (as a list
  // drawn over with blanks and then with its text again), never scrolling.
  std::mt19937 random(5);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  VirtualScreen screen;
  std::array<uint8_t, VirtualScreen::cellCount> cells{};
  cells.fill(' ');
  std::array<bool, VirtualScreen::cellCount> drawn{};
  std::array<bool, cellWordCount> wordWritten{};
  for (int round = 0; round < 200; ++round) {
    for (int write = pick(0, 12); write > 0; --write) {
      const int row = pick(1, 23);  // a write of up to 100 never reaches past row 25
      const int column = pick(1, 80);
      const int length = pick(1, 100);
      const uint8_t code = static_cast<uint8_t>(pick(0, 3) == 0 ? ' ' : pick(0, 255));
      screen.moveCursor(column, row);
      Text text;
      const int first = (row - 1) * 80 + column - 1;
      for (int k = 0; k < length; ++k) text.append(pick(0, 1) ? code : cells[static_cast<size_t>(first + k)]);
      screen.writeText(text);
      for (int k = 0; k < length; ++k) {
        const auto i = static_cast<size_t>(first + k);
        cells[i] = text[k];
        drawn[i] = true;
        wordWritten[i / 64] = true;
      }
    }
    const CellBits touched = screen.touchedCells();
    for (int i = 0; i < VirtualScreen::cellCount; ++i) {
      const auto k = static_cast<size_t>(i);
      ASSERT_EQ(screen.cells()[k], cells[k]) << "round " << round << ", cell " << i;
      ASSERT_EQ(testBit(touched, i), drawn[k] && wordWritten[k / 64]) << "round " << round << ", cell " << i;
    }
    if (pick(0, 2) != 0) {
      screen.clearTouched();
      wordWritten.fill(false);
    }
  }
}

}  // namespace
}  // namespace tabulith
