#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <optional>
#include <random>
#include <string>

#include "base/cp437.h"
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
    const CellBits touched = screen.touchedCells();
    for (int i = 0; i < VirtualScreen::cellCount; ++i) {
      if (testBit(touched, i)) written.set(static_cast<size_t>(i));
    }
    std::string out;
    output.render(screen, out);
    screen.clearTouched();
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
        char32_t expected =
            ours ? cp437ToUnicode(screen.cell(column, row)) : EmulatedTerminal::oldContents(column, row);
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
  // Every cell the program has written, from the screen's own touched bits.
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

  // The same text again: touched cells that the terminal already shows.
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

namespace tabulith {
namespace {

TerminalProfile terminfoProfile(const char* term, bool utf8) {
  std::string why;
  std::optional<TerminalProfile> profile = TerminalProfile::fromTerminfo(term, utf8, why);
  EXPECT_TRUE(profile.has_value()) << why;
  return profile.value_or(TerminalProfile());
}

// A screen drawn at random, as in RandomDrawingWithoutScrolling, one step
// at a time.
void drawRandomly(VirtualScreen& screen, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  switch (pick(0, 3)) {
    case 0: {
      Text text;
      for (int n = pick(1, 70); n > 0; --n) text.append(static_cast<uint8_t>(pick(0, 255)));
      screen.moveCursor(pick(1, 80), pick(1, 22));
      screen.writeText(text);
      break;
    }
    case 1:
      screen.moveCursor(pick(1, 80), pick(1, 24));
      screen.clearToLineEnd();
      break;
    case 2:
      screen.moveCursor(pick(1, 80), pick(1, 24));
      screen.writeText(repeated(static_cast<uint8_t>(pick(0, 255)), pick(1, 30)));
      break;
    default:
      screen.moveCursor(pick(1, 80), pick(1, 25));
      break;
  }
}

TEST(TerminalOutputMovesTest, EachCursorMoveIsTheShortestTheTerminalHas) {
  // The cursor goes from one known place on a blank screen to another: the
  // bytes are the shortest of CUP and a move along the column (IND, RI,
  // VPA) followed by one along the row (CHA, CUF, CUB, or the blanks in
  // between sent again), among the moves the profile has, CUP on a tie.
  enum class Lacks { nothing, rowAndColumnMoves, rowMoves };
  struct Move {
    const char* what;
    Lacks lacks;
    int fromColumn, fromRow, toColumn, toRow;
    const char* bytes;
  };
  const Move moves[] = {
      {"one row down", Lacks::nothing, 10, 5, 10, 6,
       "\x1b"
       "D"},
      {"one row up", Lacks::nothing, 10, 6, 10, 5,
       "\x1b"
       "M"},
      {"rows down", Lacks::nothing, 10, 5, 10, 12, "\x1b[12d"},
      {"one column on: the blank again", Lacks::nothing, 10, 5, 11, 5, " "},
      {"columns on", Lacks::nothing, 10, 5, 16, 5, "\x1b[6C"},
      {"columns back", Lacks::nothing, 30, 5, 28, 5, "\x1b[2D"},
      {"far back", Lacks::nothing, 30, 5, 2, 5, "\x1b[2G"},
      {"to column 1", Lacks::nothing, 50, 3, 1, 3, "\x1b[G"},
      {"down and on by blanks", Lacks::nothing, 10, 5, 12, 6,
       "\x1b"
       "D  "},
      {"down and on, one byte short of CUP", Lacks::nothing, 10, 5, 19, 6,
       "\x1b"
       "D\x1b[9C"},
      {"down and on, as long as CUP", Lacks::nothing, 10, 5, 20, 6, "\x1b[6;20H"},
      {"far down to column 1", Lacks::nothing, 10, 5, 1, 20, "\x1b[20H"},
      {"down to column 1, as long as CUP", Lacks::nothing, 10, 11, 1, 12, "\x1b[12H"},
      {"far down and on", Lacks::nothing, 10, 5, 60, 24, "\x1b[24;60H"},
      {"columns on without CUF", Lacks::rowAndColumnMoves, 10, 5, 16, 5, "\x1b[5;16H"},
      {"a row down without IND", Lacks::rowMoves, 10, 5, 10, 6, "\x1b[6;10H"},
      {"columns on without IND", Lacks::rowMoves, 10, 5, 16, 5, "\x1b[6C"},
  };
  for (const Move& move : moves) {
    TerminalProfile profile;
    if (move.lacks == Lacks::rowAndColumnMoves) {
      profile.columnAddress = profile.cursorForward = profile.cursorBack = false;
    }
    if (move.lacks != Lacks::nothing) profile.rowAddress = profile.index = false;
    TerminalOutput output(profile);
    EmulatedTerminal terminal;
    VirtualScreen screen;
    for (int row = 1; row <= VirtualScreen::rows; ++row) {
      screen.moveCursor(1, row);
      screen.clearToLineEnd();
    }
    std::string out;
    screen.moveCursor(move.fromColumn, move.fromRow);
    output.render(screen, out);
    screen.clearTouched();
    screen.moveCursor(move.toColumn, move.toRow);
    std::string moved;
    output.render(screen, moved);
    EXPECT_EQ(moved, move.bytes) << move.what;
    terminal.feed(out + moved);
    EXPECT_EQ(terminal.cursorColumn(), move.toColumn) << move.what;
    EXPECT_EQ(terminal.cursorRow(), move.toRow) << move.what;
  }
}

TEST(TerminalProfileTest, XtermFromTerminfoSendsTheBytesOfTheDefault) {
  // xterm's terminfo entry has every function the encoder uses, in
  // ECMA-48's form: not one byte may differ from the built-in profile.
  TerminalOutput standard;
  TerminalOutput xterm(terminfoProfile("xterm-256color", true));
  EXPECT_EQ(xterm.enterSequence(), standard.enterSequence());
  EXPECT_EQ(xterm.leaveSequence(), standard.leaveSequence());
  VirtualScreen screen;
  std::mt19937 random(7);
  for (int step = 0; step < 300; ++step) {
    drawRandomly(screen, random);
    std::string a;
    std::string b;
    standard.render(screen, a);
    xterm.render(screen, b);
    screen.clearTouched();
    ASSERT_EQ(a, b) << "step " << step;
  }
}

TEST(TerminalProfileTest, TerminalsThatCannotPlaceTheCursorAreRefused) {
  std::string why;
  EXPECT_FALSE(TerminalProfile::fromTerminfo("dumb", true, why));
  EXPECT_EQ(why, "tabulith: the terminal type \"dumb\" (TERM) cannot place the cursor");
  EXPECT_FALSE(TerminalProfile::fromTerminfo("no-such-terminal\x1b[2J", true, why));
  EXPECT_EQ(why, "tabulith: the terminal type \"no-such-terminal?[2J\" (TERM) is not in the terminfo database");
}

// True if `bytes` hold a control sequence ESC [ digits `final`.
bool hasCsi(const std::string& bytes, char final) {
  for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') ++j;
    if (j < bytes.size() && bytes[j] == final) return true;
  }
  return false;
}

// Terminals that lack functions, and windows other than 80 x 25: whatever
// the encoder leaves out or adds, the terminal shows the screen.
struct TerminalCase {
  const char* what;
  const char* term;  // nullptr: the built-in profile
  int columns;
  int rows;
};

class ProfileAndWindowTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ProfileAndWindowTest, TerminalShowsTheScreenAndNothingOutsideIt) {
  const TerminalCase& setup = GetParam();
  TerminalProfile profile = setup.term ? terminfoProfile(setup.term, true) : TerminalProfile();
  if (std::string(setup.what).starts_with("bare")) {
    // Cursor addressing and nothing else: every move a CUP, every blank a space.
    profile = TerminalProfile();
    profile.columnAddress = profile.rowAddress = profile.cursorForward = profile.cursorBack = false;
    profile.eraseCharacters = profile.index = false;
    profile.eraseLine.clear();
    profile.eraseBelow.clear();
    profile.clearScreen.clear();
  }
  TerminalOutput output(profile);
  output.setWindow(setup.columns, setup.rows);
  EmulatedTerminal terminal(setup.columns, setup.rows);
  terminal.fillWithOldContents();
  VirtualScreen screen;
  // Every cell written, as the program's first screen does.
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    screen.moveCursor(1, row);
    screen.clearToLineEnd();
  }
  const int shownRows = std::min(setup.rows, VirtualScreen::rows);
  const bool cannotErase = profile.eraseLine.empty() && profile.eraseBelow.empty() && profile.clearScreen.empty();
  std::mt19937 random(11);
  auto check = [&](int step) {
    for (int row = 1; row <= setup.rows; ++row) {
      for (int column = 1; column <= setup.columns; ++column) {
        // Blanks sent as spaces never reach the window's last cell, where
        // some terminals would scroll: outside the program's area, on a
        // terminal that cannot erase (EL, ED, clear), it keeps what it
        // showed before.
        const bool lastCell = row == setup.rows && column == setup.columns;
        const bool outsideArea = row > shownRows || column > VirtualScreen::columns;
        char32_t expected = !outsideArea              ? cp437ToUnicode(screen.cell(column, row))
                            : lastCell && cannotErase ? EmulatedTerminal::oldContents(column, row)
                                                      : U' ';
        ASSERT_EQ(static_cast<uint32_t>(terminal.glyph(column, row)), static_cast<uint32_t>(expected))
            << "step " << step << ", column " << column << ", row " << row;
      }
    }
    if (screen.cursorRow() <= shownRows) {
      EXPECT_EQ(terminal.cursorColumn(), screen.cursorColumn()) << "step " << step;
      EXPECT_EQ(terminal.cursorRow(), screen.cursorRow()) << "step " << step;
    }
  };
  for (int step = 0; step < 250; ++step) {
    drawRandomly(screen, random);
    if (step == 100) {
      // A resize that lost everything: the terminal shows old text again.
      terminal.fillWithOldContents();
      output.resendAll();
    }
    if (step == 150) {
      // A window too small for a moment: its notice, then everything again
      // on a cleared window.
      output.setWindow(60, 20);
      std::string notice;
      output.render(screen, notice);
      terminal.feed(notice);
      output.setWindow(setup.columns, setup.rows);
    }
    std::string out;
    output.render(screen, out);
    screen.clearTouched();
    if (!profile.eraseCharacters) {
      EXPECT_FALSE(hasCsi(out, 'X')) << "ECH sent to a terminal without it";
    }
    if (!profile.columnAddress) {
      EXPECT_FALSE(hasCsi(out, 'G')) << "CHA sent to a terminal without it";
    }
    terminal.feed(out);
    if (step % 10 == 0 || step == 100) check(step);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProfileAndWindowTest,
    ::testing::Values(TerminalCase{"vt100", "vt100", 80, 25}, TerminalCase{"screen", "screen", 80, 25},
                      TerminalCase{"linux", "linux", 80, 25}, TerminalCase{"rows_24", nullptr, 80, 24},
                      TerminalCase{"wider_and_taller", nullptr, 132, 43},
                      TerminalCase{"vt100_taller", "vt100", 100, 30}, TerminalCase{"bare", nullptr, 80, 25},
                      TerminalCase{"bare_taller", nullptr, 90, 28}, TerminalCase{"bare_wider", nullptr, 100, 25},
                      TerminalCase{"bare_longer", nullptr, 80, 30}),
    [](const ::testing::TestParamInfo<TerminalCase>& param) { return std::string(param.param.what); });

TEST(TerminalOutputWindowTest, RestingCursorOutOfViewIsHiddenAndShownWhenItComesBack) {
  TerminalOutput output;
  output.setWindow(80, 24);
  VirtualScreen screen;
  screen.moveCursor(1, 24);
  screen.writeText("bottom frame");
  screen.moveCursor(1, 25);
  screen.writeText("never shown");
  screen.moveCursor(1, 25);
  std::string out;
  output.render(screen, out);
  screen.clearTouched();
  EXPECT_EQ(out, "\x1b[24Hbottom frame\x1b[?25l");

  // An editor puts the cursor in view: shown again, and put there.
  screen.moveCursor(19, 12);
  out.clear();
  output.render(screen, out);
  EXPECT_EQ(out, "\x1b[?25h\x1b[12;19H");
  // At rest again: hidden, not moved.
  screen.moveCursor(1, 25);
  out.clear();
  output.render(screen, out);
  EXPECT_EQ(out, "\x1b[?25l");

  // In 80 x 25 the cursor is never hidden.
  TerminalOutput full;
  out.clear();
  full.render(screen, out);
  EXPECT_EQ(out.find("\x1b[?25l"), std::string::npos);
}

// An 8-bit terminal (a locale other than UTF-8) gets printable ASCII and
// the frames from its line-drawing set.
TEST(TerminalOutputGlyphsTest, EightBitTerminalsGetAsciiAndLineDrawing) {
  VirtualScreen screen;
  for (int code = 0; code < 256; ++code) {
    screen.moveCursor(1 + code % 64, 2 + code / 64);
    screen.writeChar(static_cast<uint8_t>(code == 8 ? 32 : code));
  }
  screen.moveCursor(1, 8);
  screen.writeText("\xC9\xCD\xCB\xBB \xDA\xC4\xC2\xBF \xBA\xB3 \x82\x8E\x9A\xE1\xF1\xFD");
  screen.moveCursor(1, 25);
  for (const char* term : {"screen", "vt100", "linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TerminalProfile profile = terminfoProfile(term, false);
    TerminalOutput output(profile);
    std::string out = output.enterSequence();
    VirtualScreen copy = screen;
    copy.markAllTouched();
    output.render(copy, out);
    for (char c : out + output.leaveSequence())
      ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "a byte from 0x80 on";
    EmulatedTerminal terminal;
    terminal.feed(out);
    // The normal set is selected again at the end of every frame.
    terminal.feed("\x1b[9;1Hq");
    EXPECT_EQ(terminal.glyph(1, 9), U'q');
    for (int code = 0; code < 256; ++code) {
      char32_t shown = terminal.glyph(1 + code % 64, 2 + code / 64);
      if (code >= 179 && code <= 218) {
        EXPECT_TRUE(shown >= 0x2500 && shown <= 0x257F)
            << "box-drawing code " << code << " shows " << std::hex << static_cast<uint32_t>(shown);
      } else {
        EXPECT_TRUE(shown >= 0x20 && shown < 0x7F) << "code " << code;
      }
    }
    // Double and single lines alike become the terminal's lines; letters
    // lose their accents.
    std::u32string row8;
    for (int column = 1; column <= 19; ++column) row8 += terminal.glyph(column, 8);
    EXPECT_EQ(row8, U"\u250C\u2500\u252C\u2510 \u250C\u2500\u252C\u2510 \u2502\u2502 eAUB+2");
  }

  // Without a line-drawing set the frames are ASCII, the focus's double
  // line told apart by '='.
  TerminalProfile plain;
  plain.glyphs = GlyphSet::ascii("");
  TerminalOutput output(plain);
  std::string out;
  VirtualScreen copy = screen;
  output.render(copy, out);
  EmulatedTerminal terminal;
  terminal.feed(out);
  std::u32string row8;
  for (int column = 1; column <= 12; ++column) row8 += terminal.glyph(column, 8);
  EXPECT_EQ(row8, U"+=++ +-++ ||");
}

}  // namespace
}  // namespace tabulith

namespace tabulith {
namespace {

// What a VT52 shows: it places the cursor with ESC Y and the row and the
// column, each plus 32, erases with ESC K (to the end of the row) and ESC J
// (to the end of the screen) and homes with ESC H; here it also takes UTF-8
// glyphs. Any other control byte is noted as foreign.
class Vt52Screen {
 public:
  void feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b && i + 1 < bytes.size()) {
        const char command = bytes[++i];
        if (command == 'Y' && i + 2 < bytes.size()) {
          row_ = static_cast<unsigned char>(bytes[i + 1]) - 32 + 1;
          column_ = static_cast<unsigned char>(bytes[i + 2]) - 32 + 1;
          i += 2;
        } else if (command == 'K') {
          for (int c = column_; c <= columns; ++c) put(c, row_, U' ');
        } else if (command == 'J') {
          for (int c = column_; c <= columns; ++c) put(c, row_, U' ');
          for (int r = row_ + 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c) put(c, r, U' ');
          }
        } else if (command == 'H') {
          row_ = column_ = 1;
        } else {
          foreign_ += "ESC " + std::string(1, command) + " at " + std::to_string(i) + "; ";
        }
      } else if (byte < 0x20 || byte == 0x7f) {
        foreign_ += "control " + std::to_string(byte) + " at " + std::to_string(i) + "; ";
      } else {
        // A UTF-8 character: its lead byte says how many bytes follow.
        const int more = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        char32_t code = more == 0 ? byte : byte & (0x3Fu >> more);
        for (int k = 0; k < more && i + 1 < bytes.size(); ++k) {
          code = (code << 6) | (static_cast<unsigned char>(bytes[++i]) & 0x3Fu);
        }
        put(column_, row_, code);
        if (column_ < columns) ++column_;
      }
    }
  }
  char32_t glyph(int column, int row) const { return cells_[static_cast<size_t>((row - 1) * columns + column - 1)]; }
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  const std::string& foreign() const { return foreign_; }

  static constexpr int columns = VirtualScreen::columns;
  static constexpr int rows = VirtualScreen::rows;

 private:
  void put(int column, int row, char32_t code) {
    if (column < 1 || column > columns || row < 1 || row > rows) {
      foreign_ += "a cell outside the screen; ";
      return;
    }
    cells_[static_cast<size_t>((row - 1) * columns + column - 1)] = code;
  }

  std::u32string cells_ = std::u32string(static_cast<size_t>(columns * rows), U'?');
  int column_ = 1;
  int row_ = 1;
  std::string foreign_;
};

// A terminal whose cursor addressing is not ECMA-48's: the row comes first
// in vt52's ESC Y, each number as one byte, and the screen drawn with it
// is the program's screen.
TEST(TerminalProfileTest, Vt52PlacesTheCursorRowFirstInItsOwnForm) {
  const TerminalProfile profile = terminfoProfile("vt52", true);
  ASSERT_FALSE(profile.cursorAddressTemplate.empty());
  struct Place {
    int column, row;
    std::string bytes;
  };
  const Place places[] = {
      {1, 1, "\x1bY  "},  {10, 3, "\x1bY\")"}, {3, 10, "\x1bY)\""},
      {80, 1, "\x1bY o"}, {1, 25, "\x1bY8 "},  {80, 25, "\x1bY8o"},
  };
  for (const Place& p : places) {
    EXPECT_EQ(profile.cursorAddress(p.column, p.row), p.bytes) << p.column << ", " << p.row;
  }

  TerminalOutput output(profile);
  VirtualScreen screen;
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    screen.moveCursor(1, row);
    screen.clearToLineEnd();
  }
  Vt52Screen terminal;
  std::mt19937 random(52);
  for (int step = 0; step < 200; ++step) {
    drawRandomly(screen, random);
    std::string out;
    output.render(screen, out);
    screen.clearTouched();
    terminal.feed(out);
    ASSERT_EQ(terminal.foreign(), "") << "step " << step;
    if (step % 20 != 19) continue;
    for (int row = 1; row <= VirtualScreen::rows; ++row) {
      for (int column = 1; column <= VirtualScreen::columns; ++column) {
        ASSERT_EQ(static_cast<uint32_t>(terminal.glyph(column, row)),
                  static_cast<uint32_t>(cp437ToUnicode(screen.cell(column, row))))
            << "step " << step << ", column " << column << ", row " << row;
      }
    }
    EXPECT_EQ(terminal.cursorColumn(), screen.cursorColumn()) << "step " << step;
    EXPECT_EQ(terminal.cursorRow(), screen.cursorRow()) << "step " << step;
  }
}

// Blanks the program draws are erased with ECH only over cells that are to
// be blank or are known to be: the cells beside them that the program
// never drew keep what the terminal showed before.
TEST_F(TerminalOutputTest, ErasingBlanksNeverReachesCellsTheProgramNeverDrew) {
  struct Drawing {
    const char* what;
    int column, row;
    Text text;
    bool erased;  // long enough a run of blanks to be erased with ECH
  };
  const Drawing drawings[] = {
      {"twelve blanks in the middle of a row", 20, 6, Text().paddedTo(12), true},
      {"three blanks after text, nothing drawn beyond", 5, 8, Text("ab").paddedTo(5), false},
      {"twelve blanks after text", 5, 9, Text("ab").paddedTo(14), true},
      {"blanks from column 1", 1, 11, Text().paddedTo(15), true},
      {"blanks up to column 80", 61, 13, Text().paddedTo(20), true},
      {"one blank between never drawn cells", 40, 15, " ", false},
      {"blanks between letters", 30, 17, Text("x").paddedTo(13) + Text("y"), true},
  };
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.what);
    writeAt(d.column, d.row, d.text);
    screen.moveCursor(1, 25);
    const std::string out = flush();
    EXPECT_EQ(hasCsi(out, 'X'), d.erased);
    expectTerminalMatchesScreen();
  }

  // Blanks drawn again beside blanks drawn before: those may be erased
  // together, and nothing beyond them.
  writeAt(20, 19, Text().paddedTo(6));
  screen.moveCursor(1, 25);
  flush();
  writeAt(26, 19, Text().paddedTo(6));
  writeAt(20, 19, "z");
  screen.moveCursor(1, 25);
  flush();
  expectTerminalMatchesScreen();
}

// The notice of a window too small is cut short of the window's last
// column, where a terminal may wrap or scroll; nothing else shows.
TEST(TerminalOutputWindowTest, TooSmallNoticeNeverReachesTheLastColumn) {
  const std::string notice = "Tabulith needs 80x24; the window is ";
  for (int columns : {79, 42, 41, 40, 30, 2}) {
    SCOPED_TRACE(columns);
    const int rows = 20;
    TerminalOutput output;
    output.setWindow(columns, rows);
    EmulatedTerminal terminal(columns, rows);
    terminal.fillWithOldContents();
    VirtualScreen screen;
    screen.writeText("drawn while small");
    std::string out;
    output.render(screen, out);
    terminal.feed(out);
    const std::string full = notice + std::to_string(columns) + "x" + std::to_string(rows);
    const std::string shown = full.substr(0, std::min<size_t>(full.size(), static_cast<size_t>(columns - 1)));
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        const char32_t expected = row == 1 && column <= static_cast<int>(shown.size()) ? shown[column - 1] : U' ';
        ASSERT_EQ(static_cast<uint32_t>(terminal.glyph(column, row)), static_cast<uint32_t>(expected))
            << "column " << column << ", row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace tabulith
