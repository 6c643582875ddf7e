// The model of the terminal stream that the program tests and the benchmark
// check the program's output with: what it accepts, what it calls foreign
// or misplaced, and that where it places glyphs a real emulator (libvterm)
// shows them too.

#include "support/terminal_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/cp437.h"
#include "console/terminal_output.h"
#include "emulated_terminal.h"

namespace tabulith {
namespace {

// A case expects at most one kind of fault, since the loop below requires the other kind's report
// to stay empty. The bytes come from string literals through a plain character pointer, so a \0
// inside one would cut the case short.
struct StreamCase {
  const char* label;
  std::string bytes;
  enum Verdict { clean, foreign, misplaced } verdict;
};

TEST(TerminalStreamTest, TellsTheProgramsOwnSequencesFromForeignAndMisplacedOnes) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1b"
  // directly followed by D would read as one oversized escape. Ranges are tested at their edges:
  // ECH of 10 from column 71 covers 71 to 80 and is clean, while from column 75 it would need
  // column 84 and is misplaced.
  const StreamCase cases[] = {
      {"CUP and glyphs", "\x1b[3;5Hab", StreamCase::clean},
      {"CUP to the corners, parameters left out or 0", "\x1b[Ha\x1b[;80Hb\x1b[25;0Hc\x1b[0;0Hd", StreamCase::clean},
      {"CHA and VPA together place the cursor", "\x1b[4G\x1b[2dX", StreamCase::clean},
      {"relative moves from a known place",
       "\x1b[5;5H\x1b[3C\x1b[2D\x1b"
       "D\x1b"
       "Ma",
       StreamCase::clean},
      {"ECH up to the row's end", "\x1b[1;71H\x1b[10X", StreamCase::clean},
      {"a glyph in column 80, then a CUP", "\x1b[1;80H\xE2\x95\x90\x1b[2Hx", StreamCase::clean},
      {"two- to four-byte UTF-8", "\x1b[H\xC2\xA0\xE2\x96\x88\xF0\x9F\x98\x80", StreamCase::clean},

      {"a glyph before any placing", "a", StreamCase::misplaced},
      {"CUF before any placing", "\x1b[5C", StreamCase::misplaced},
      {"CHA alone leaves the row unknown", "\x1b[5Gx", StreamCase::misplaced},
      {"ECH before any placing", "\x1b[3X", StreamCase::misplaced},
      {"a glyph after one in column 80", "\x1b[1;80Hab", StreamCase::misplaced},
      {"CUF after a glyph in column 80", "\x1b[7;80Ha\x1b[C", StreamCase::misplaced},
      {"IND on the last row scrolls",
       "\x1b[25H\x1b"
       "D",
       StreamCase::misplaced},
      {"RI on the first row scrolls",
       "\x1b[H\x1b"
       "M",
       StreamCase::misplaced},
      {"CUF past the row's end", "\x1b[1;79H\x1b[2C", StreamCase::misplaced},
      {"CUB past column 1", "\x1b[1;2H\x1b[2D", StreamCase::misplaced},
      {"CUP below the screen", "\x1b[26;1H", StreamCase::misplaced},
      {"ECH past the row's end", "\x1b[1;75H\x1b[10X", StreamCase::misplaced},

      {"erase display", "\x1b[H\x1b[2J", StreamCase::foreign},
      {"SGR", "\x1b[H\x1b[0m", StreamCase::foreign},
      {"a private mode", "\x1b[?25h", StreamCase::foreign},
      {"a window title", "\x1b]0;title\x07", StreamCase::foreign},
      {"a character set", "\x1b(B", StreamCase::foreign},
      {"CUP with three parameters", "\x1b[1;2;3H", StreamCase::foreign},
      {"CHA with two parameters", "\x1b[1;2G", StreamCase::foreign},
      {"carriage return", "\x1b[H\r", StreamCase::foreign},
      {"DEL", "\x1b[H\x7F", StreamCase::foreign},
      {"raw C1 CSI",
       "\x1b[H\x9B"
       "2J",
       StreamCase::foreign},
      {"C1 CSI encoded",
       "\x1b[H\xC2\x9B"
       "2J",
       StreamCase::foreign},
      {"overlong slash", "\x1b[H\xE0\x80\xAF", StreamCase::foreign},
      {"a surrogate", "\x1b[H\xED\xA0\x80", StreamCase::foreign},
      {"UTF-8 cut short by ASCII", "\x1b[H\xE2\x95x", StreamCase::foreign},
      {"UTF-8 cut off at the end", "\x1b[H\xE2\x95", StreamCase::foreign},
      {"CSI cut off at the end", "\x1b[12;4", StreamCase::foreign},
      {"a lone ESC at the end", "\x1b[Hx\x1b", StreamCase::foreign},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalStream stream;
    stream.feed(c.bytes);
    // Comparing two booleans checks both directions: the report must be filled for a foreign case
    // and empty for the others. No call marks the end of input, so a sequence still unfinished
    // when this is asked has to count as foreign.
    EXPECT_EQ(stream.foreignSequence().empty(), c.verdict != StreamCase::foreign) << stream.foreignSequence();
    EXPECT_EQ(stream.misplaced().empty(), c.verdict != StreamCase::misplaced) << stream.misplaced();
    EXPECT_EQ(stream.firstFault().empty(), c.verdict == StreamCase::clean);
    // Cut anywhere, the stream reads the same.
    TerminalStream byteByByte;
    // The view points at the loop variable and is valid just for this call, so the stream has to
    // carry a half-read sequence or character in its own state.
    for (char byte : c.bytes) byteByByte.feed(std::string_view(&byte, 1));
    EXPECT_EQ(byteByByte.foreignSequence(), stream.foreignSequence());
    EXPECT_EQ(byteByByte.misplaced(), stream.misplaced());
  }
}

TEST(TerminalStreamTest, PlacesGlyphsAndErasesWhereTheMovesSay) {
  TerminalStream stream;
  // Columns and rows count from 1, which leaves 0 to mean that the place is unknown.
  EXPECT_EQ(stream.cursorColumn(), 0);
  // Trace: a and b land in columns 5 and 6 of row 3, CUB 2 goes from column 7 back to 5, and
  // U+2554 replaces the a. IND keeps column 6 and moves to row 4 for the z. The last CUP puts x, y
  // and z in columns 78 to 80 of row 1.
  stream.feed("\x1b[3;5Hab\x1b[2D\xE2\x95\x94\x1b"
              "Dz\x1b[1;78Hxyz");
  EXPECT_EQ(stream.firstFault(), "");
  // glyph() takes the column first, the reverse of the order in CUP.
  EXPECT_EQ(stream.glyph(5, 3), U'\u2554');
  EXPECT_EQ(stream.glyph(6, 3), U'b');
  EXPECT_EQ(stream.glyph(6, 4), U'z');
  EXPECT_EQ(stream.glyph(80, 1), U'z');
  EXPECT_EQ(stream.glyph(4, 3), TerminalStream::neverSent);
  // Seven glyphs were sent, but one overwrote another, so six distinct cells count.
  EXPECT_EQ(stream.sentCells(), 6);
  // After column 80 the model, like the program, does not know the place.
  EXPECT_EQ(stream.cursorColumn(), 0);
  EXPECT_EQ(stream.cursorRow(), 0);

  // A foreign sequence is skipped: what follows it still lands.
  stream.feed("\x1b[?25h\x1b]0;t\x07\x1b(B\x1b[2;3H\x1b[12Xq");
  EXPECT_NE(stream.foreignSequence(), "");
  EXPECT_EQ(stream.misplaced(), "");
  EXPECT_EQ(stream.glyph(3, 2), U'q');
  // ECH 12 from column 3 blanks columns 3 to 14 without moving the cursor, so q lands in column 3.
  // An erased cell counts as sent and holds a space, unlike column 15.
  EXPECT_EQ(stream.glyph(14, 2), U' ');
  EXPECT_EQ(stream.glyph(15, 2), TerminalStream::neverSent);
  EXPECT_EQ(stream.cursorColumn(), 4);
  EXPECT_EQ(stream.cursorRow(), 2);
}

// What the program's encoder sends, frame after frame, on random drawing,
// lands in the model where libvterm shows it, and the model finds nothing
// foreign or misplaced in it.
TEST(TerminalStreamTest, AgreesWithAnEmulatorOnTheEncodersOutput) {
  // The fixed seed makes a failing frame come up again on the next run with the same standard
  // library.
  std::mt19937 random(7);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  VirtualScreen screen;
  TerminalOutput output;
  TerminalStream stream;
  EmulatedTerminal terminal;
  // Known old contents in the emulator make a cell that was never sent distinguishable from one
  // that was sent as a blank.
  terminal.fillWithOldContents();
  // Screen, encoder, model and emulator all live across the frames, so an error left by one frame
  // can still show in a later one.
  for (int frame = 0; frame < 300; ++frame) {
    for (int n = pick(1, 6); n > 0; --n) {
      screen.moveCursor(pick(1, 80), pick(1, 24));
      if (pick(0, 4) == 0) {
        screen.clearToLineEnd();
      } else {
        Text text;
        // The range includes control values such as 13 and 127, which the model calls foreign when
        // they arrive as raw bytes.
        for (int length = pick(1, 30); length > 0; --length) text.append(static_cast<uint8_t>(pick(0, 255)));
        screen.writeText(text);
      }
    }
    screen.moveCursor(pick(1, 80), pick(1, 25));
    // This happens on frames 49, 99 and so on up to 299, before rendering, so full resends are
    // mixed with ordinary frames.
    if (frame % 50 == 49) output.resendAll();
    std::string bytes;
    output.render(screen, bytes);
    // Clearing comes after render(), so the marks of this frame's drawing still stand while the
    // screen is encoded.
    screen.clearTouched();
    stream.feed(bytes);
    terminal.feed(bytes);
    ASSERT_EQ(stream.firstFault(), "") << "frame " << frame;
    for (int row = 1; row <= VirtualScreen::rows; ++row) {
      for (int column = 1; column <= VirtualScreen::columns; ++column) {
        const char32_t modelled = stream.glyph(column, row);
        const char32_t shown = terminal.glyph(column, row);
        // A cell the model never saw sent must still show the emulator's old contents, which
        // catches output that touches cells unknown to the model.
        ASSERT_EQ(static_cast<uint32_t>(
                      modelled == TerminalStream::neverSent ? EmulatedTerminal::oldContents(column, row) : modelled),
                  static_cast<uint32_t>(shown))
            << "frame " << frame << ", column " << column << ", row " << row;
      }
    }
    // After a glyph in column 80 the model reports column 0, and there is no place to compare
    // until a later CUP.
    if (stream.cursorColumn() != 0) {
      ASSERT_EQ(stream.cursorColumn(), terminal.cursorColumn()) << "frame " << frame;
      ASSERT_EQ(stream.cursorRow(), terminal.cursorRow()) << "frame " << frame;
    }
  }
  // This keeps the comparison meaningful: with few cells sent, the loop above would mostly compare
  // old contents with themselves.
  EXPECT_GT(stream.sentCells(), VirtualScreen::cellCount / 2);
}

}  // namespace
}  // namespace tabulith
