// The console model's own rules: where the cursor goes, wrapping, scrolling,
// backspace, blanking, and which cells count as written.

#include "console/virtual_screen.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tabulith
