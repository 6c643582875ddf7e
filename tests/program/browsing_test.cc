// Whole-program tests of moving around: focus and frames, list movement and
// scrolling, what is reloaded and redrawn, and the keys that do nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "schema/section_catalog.h"
#include "screen/screen_layout.h"
#include "support/program_session.h"
#include "support/screen_rows.h"

namespace tabulith {
namespace {

// The record names of the demo file, by record number.
const std::vector<std::string> unitNames = {
    "Sandrunner",   "Dune Skiff",    "Dust Crawler", "Spice Hauler", "Ridge Walker",  "Storm Lancer", "Gravel Tank",
    "Mirage Scout", "Thumper Rig",   "Basalt Tank",  "Wind Glider",  "Ember Mortar",  "Sietch Guard", "Dune Ranger",
    "Sky Barge",    "Flint Trooper", "Mesa Crusher", "Haze Drone",   "Base Crawler",  "Dune Wyrm",    "Ember Shell",
    "Spark Bolt",   "Dart Rocket",   "Glass Round",  "Sonic Ripple", "Quartz Charge", "Sky Torpedo"};
const std::vector<std::string> structureNames = {
    "Bedrock Pad", "Wide Bedrock Pad", "Grand Keep",   "Skiff Works", "Tread Works", "Glider Hangar", "Lore Chamber",
    "Troop Hall",  "Militia Camp",     "Builder Base", "Dew Tower",   "Spice Press", "Spice Vault",   "Watch Dome",
    "Trade Dock",  "Mend Bay",         "Picket Wall",  "Gun Post",    "Missile Post"};

// The code page 437 line characters of the two frame styles.
struct Lines {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical, teeDown, teeUp;
};
constexpr Lines singleLines{218, 191, 192, 217, 196, 179, 194, 193};
constexpr Lines doubleLines{201, 187, 200, 188, 205, 186, 203, 202};

// The line style of a rectangle's border, "single" or "double", or the
// first cell that belongs to neither (or mixes both).
std::string frameStyle(const ProgramSession& session, int left, int top, int right, int bottom) {
  for (int set = 1; set <= 2; ++set) {
    const Lines& f = set == 1 ? singleLines : doubleLines;
    std::string bad;
    auto expect = [&](int column, int row, uint8_t ch) {
      if (bad.empty() && session.screen().cell(column, row) != ch) {
        bad = "(" + std::to_string(column) + "," + std::to_string(row) + ") is " +
              session.readableCells(row, column, column);
      }
    };
    expect(left, top, f.topLeft);
    expect(right, top, f.topRight);
    expect(left, bottom, f.bottomLeft);
    expect(right, bottom, f.bottomRight);
    for (int c = left + 1; c < right; ++c) {
      // The field list's divider tees sit on its top and bottom edges.
      bool divider = left == 30 && c == 56;
      expect(c, top, divider ? f.teeDown : f.horizontal);
      expect(c, bottom, divider ? f.teeUp : f.horizontal);
    }
    for (int r = top + 1; r < bottom; ++r) {
      expect(left, r, f.vertical);
      expect(right, r, f.vertical);
      if (left == 30) expect(56, r, f.vertical);
    }
    if (bad.empty()) return set == 1 ? "single" : "double";
    if (set == 2) return bad;
  }
  return "";
}

// "[" and "]" on the panel's cursor row and nowhere else in its marker columns.
void expectMarkers(const ProgramSession& session, Panel panel) {
  const PanelLayout& rect = layoutOf(panel);
  const ListState& list = session.state().list(panel);
  for (int32_t i = 0; i < list.windowRows; ++i) {
    const int row = static_cast<int>(rect.firstRow + i);
    const bool here = i == list.cursorRow;
    EXPECT_EQ(session.screen().cell(rect.markerLeft, row), here ? '[' : ' ')
        << "panel " << indexOf(panel) << " row " << row;
    EXPECT_EQ(session.screen().cell(rect.markerRight, row), here ? ']' : ' ')
        << "panel " << indexOf(panel) << " row " << row;
  }
}

TEST(Browsing, LeftAndRightMoveTheDoubleFrameAndKeepEveryListsMarkers) {
  struct Case {
    KeyScript keys;
    Panel focused;
  };
  const Case cases[] = {
      {{}, Panel::sections},
      {{Right}, Panel::records},
      {{Right, Right}, Panel::fields},
      {{Right, Right, Right}, Panel::sections},
      {{Left}, Panel::fields},
      {{Left, Left}, Panel::records},
      {{Left, Left, Left}, Panel::sections},
      // Positions survive the focus changes.
      {{Right, Down, Down, Right, End, Left}, Panel::records},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys.codes()));
    ProgramSession session;
    ASSERT_EQ(session.run(c.keys), ProgramSession::keysRanOut);
    EXPECT_EQ(session.state().currentPanel, c.focused);
    EXPECT_EQ(frameStyle(session, 1, 3, 27, 6), c.focused == Panel::sections ? "double" : "single");
    EXPECT_EQ(frameStyle(session, 1, 8, 27, 24), c.focused == Panel::records ? "double" : "single");
    EXPECT_EQ(frameStyle(session, 30, 3, 79, 24), c.focused == Panel::fields ? "double" : "single");
    for (Panel panel : listPanels) expectMarkers(session, panel);
    EXPECT_EQ(session.cursorColumn(), 1);
    EXPECT_EQ(session.cursorRow(), 25);
  }
}

// What one list looks like after some moves: its cursor row and first item,
// and texts expected in its rows.
struct MoveCase {
  const char* name;
  KeyScript keys;
  Panel panel;
  int32_t cursorRow;
  int32_t topIndex;
  std::vector<std::pair<int, std::string>> rows;  // screen row, the list text there
};

TEST(Browsing, ListsMoveInsideTheWindowFirstAndScrollByTheRest) {
  const std::vector<MoveCase> cases = {
      {"record Down", {Right, Down}, Panel::records, 1, 0, {{9, unitNames[0]}, {10, unitNames[1]}}},
      {"record PgDn", {Right, PgDn}, Panel::records, 14, 0, {{9, unitNames[0]}, {23, unitNames[14]}}},
      {"record PgDn twice", {Right, PgDn, PgDn}, Panel::records, 14, 12, {{9, unitNames[12]}, {23, unitNames[26]}}},
      {"record End", {Right, Down, Down, End}, Panel::records, 14, 12, {{9, unitNames[12]}, {23, unitNames[26]}}},
      {"record End Home", {Right, End, Home}, Panel::records, 0, 0, {{9, unitNames[0]}, {23, unitNames[14]}}},
      {"record Up at the top", {Right, Up}, Panel::records, 0, 0, {{9, unitNames[0]}}},
      {"record Up scrolls by one",
       {Right, End, repeated(14 + 7, {Up}), Up},
       Panel::records,
       0,
       4,
       {{9, unitNames[4]}, {23, unitNames[18]}}},
      {"record PgUp from the last row", {Right, PgDn, Down, Down, PgUp}, Panel::records, 0, 2, {{9, unitNames[2]}}},
      {"structures End", {Down, Right, End}, Panel::records, 14, 4, {{9, structureNames[4]}, {23, structureNames[18]}}},
      {"units options End",
       {Right, Right, End},
       Panel::fields,
       19,
       26,
       {{4, "Unknown 027"}, {22, "Weapon type"}, {23, "Unknown 046"}}},
      {"structures options End",
       {Down, Right, Right, End},
       Panel::fields,
       19,
       34,
       {{4, "Unknown 037"}, {23, "3rd upgrade techlvl"}}},
      {"section PgDn", {PgDn}, Panel::sections, 1, 0, {{4, "Units"}, {5, "Structures"}}},
      {"section PgUp moves by one", {Down, PgUp}, Panel::sections, 0, 0, {{4, "Units"}, {5, "Structures"}}},
      {"section Down at the end", {Down, Down}, Panel::sections, 1, 0, {{4, "Units"}, {5, "Structures"}}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSession session;
    ASSERT_EQ(session.run(c.keys), ProgramSession::keysRanOut);
    const ListState& list = session.state().list(c.panel);
    EXPECT_EQ(list.cursorRow, c.cursorRow);
    EXPECT_EQ(list.topIndex, c.topIndex);
    expectMarkers(session, c.panel);
    const int textColumn = c.panel == Panel::fields ? 34 : 5;
    const size_t width = c.panel == Panel::fields ? 20 : 19;
    for (const auto& [row, text] : c.rows) {
      EXPECT_EQ(session.readableCells(row, textColumn, textColumn + static_cast<int>(width) - 1), padded(text, width))
          << "row " << row;
    }
  }
}

TEST(Browsing, MovingInTheSectionListReloadsItAndResetsTheRecordAndFieldLists) {
  ProgramSession session;
  // Down on Structures, the last section, stays there but still reloads.
  const KeyScript toStructures = {Down, Right, Down, Down, Right, End, Left, Left};
  ASSERT_EQ(session.run({toStructures, Down}), ProgramSession::keysRanOut);
  for (Panel panel : {Panel::records, Panel::fields}) {
    EXPECT_EQ(session.state().list(panel).cursorRow, 0) << "panel " << indexOf(panel);
    EXPECT_EQ(session.state().list(panel).topIndex, 0) << "panel " << indexOf(panel);
    expectMarkers(session, panel);
  }
  EXPECT_EQ(session.state().selectedSection(), 1);
  EXPECT_EQ(session.readableCells(9, 5, 23), padded(structureNames[0], 19));
  EXPECT_EQ(session.readableCells(4, 34, 53), padded("Short name ID", 20));
  EXPECT_EQ(session.readableCells(5, 59, 78), padded(structureNames[0], 20));
}

// Switching sections rewrites every visible row: the screen after going to
// Structures and back is the start-up screen, and Structures after a round
// trip looks as it did the first time. The longest possible record name
// and value make any row left unblanked show.
TEST(Browsing, SwitchingSectionsLeavesNoStaleNamesOrValues) {
  DemoTarget image;
  const int32_t longName = 227000;
  image.setText(longName, "Eighteen Letters!!");
  image.setFieldRefOffset(structuresSection, 0, 1, longName);
  image.setFieldRefOffset(structuresSection, 14, 1, longName);
  image.setFieldWord(structuresSection, 0, 0, -32768);

  ProgramSession start(image), there(image), roundTrip(image), back(image);
  start.run({});
  there.run({Down});
  roundTrip.run({Down, Up, Down});
  back.run({Down, Up});
  EXPECT_EQ(there.readableCells(9, 5, 23), "Eighteen Letters!! ");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(back.readableRow(row), start.readableRow(row)) << "row " << row;
    EXPECT_EQ(roundTrip.readableRow(row), there.readableRow(row)) << "row " << row;
  }
}

TEST(Browsing, ValueColumnFollowsTheRecordCursor) {
  ProgramSession onSecond, backOnFirst, start;
  onSecond.run({Right, Down});
  backOnFirst.run({Right, Down, Up});
  start.run({Right});
  const std::vector<std::pair<int, std::string>> second = {{4, "41"},   {5, "Dune Skiff"}, {6, "141"}, {7, "SKIFF.WSA"},
                                                           {10, "100"}, {13, "150"},       {16, "Ski"}};
  for (const auto& [row, text] : second) {
    EXPECT_EQ(onSecond.readableCells(row, 57, 79), "  " + padded(text, 20) + "│") << "row " << row;
  }
  // The field names stay; only the values change.
  for (int row = 4; row <= 23; ++row) {
    EXPECT_EQ(onSecond.readableCells(row, 30, 56), start.readableCells(row, 30, 56)) << "row " << row;
    EXPECT_EQ(backOnFirst.readableRow(row), start.readableRow(row)) << "row " << row;
  }
}

// Nothing read for one display is kept for the next: a value changed in
// the file behind the program's back shows at the next redraw.
TEST(Browsing, EachRedrawShowsTheFileAsItIsThen) {
  ProgramSession session;
  int waits = 0;
  session.console().onKeyWait([&](const VirtualScreen&) {
    if (++waits != 2) return;
    std::fstream file(session.targetPath(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(fieldFileOffset({unitsSection, 0, 6}));  // "Hit points" of the first unit
    file.write("\x39\x30", 2);                          // 12345
  });
  session.run({Right, Up});
  EXPECT_EQ(session.readableCells(10, 59, 64), "12345 ");
}

TEST(Browsing, CapitalLettersActAsTheCursorKeys) {
  struct Case {
    const char* letter;
    ScanKey key;
    KeyScript before;  // where the key has a visible effect
  };
  const Case cases[] = {
      {"H", Up, {Right, Down, Down}},
      {"P", Down, {Right}},
      {"K", Left, {Right}},
      {"M", Right, {}},
      {"I", PgUp, {Right, End}},
      {"Q", PgDn, {Right}},
      {"G", Home, {Right, Right, End}},
      {"O", End, {Right, Right}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    ProgramSession typed, pressed, neither;
    typed.run({c.before, c.letter});
    pressed.run({c.before, c.key});
    neither.run(c.before);
    EXPECT_NE(pressed.readableScreen(), neither.readableScreen()) << "the key should change the screen";
    EXPECT_EQ(typed.readableScreen(), pressed.readableScreen());
    EXPECT_EQ(typed.state().currentPanel, pressed.state().currentPanel);
    for (Panel panel : listPanels) {
      EXPECT_EQ(typed.state().list(panel).selected(), pressed.state().list(panel).selected());
    }
  }
}

// Space on the field list opens the field's editor just as Enter does,
// whatever the editor; the edit then goes on the same way.
TEST(Browsing, SpaceOnTheFieldListOpensTheEditPanelAsEnterDoes) {
  struct Case {
    const char* editor;
    KeyScript toField;
    std::string optionLine;  // row 7 of the edit panel, from column 17
  };
  const Case cases[] = {
      {"number entry", {Right, Right, repeated(6, {Down})}, "Option    : Hit points"},
      {"reference editor", {Right, Right, Down}, "Option    : Name code ref."},
      {"flag list", {Right, Right, repeated(23, {Down})}, "Option    : Owner"},
      {"single-choice list", {Down, Right, Down, Right, repeated(32, {Down})}, "Option    : Foundation size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    ProgramSession bySpace, byEnter;
    ASSERT_EQ(bySpace.run({c.toField, Space}), ProgramSession::keysRanOut);
    ASSERT_EQ(byEnter.run({c.toField, Enter}), ProgramSession::keysRanOut);
    EXPECT_EQ(bySpace.readableCells(7, 17, 16 + static_cast<int>(c.optionLine.size())), c.optionLine)
        << bySpace.readableScreen();
    EXPECT_EQ(bySpace.readableCells(5, 15, 15), "╔");
    EXPECT_EQ(bySpace.readableScreen(), byEnter.readableScreen());
    EXPECT_EQ(bySpace.cursorColumn(), byEnter.cursorColumn());
    EXPECT_EQ(bySpace.cursorRow(), byEnter.cursorRow());
  }

  // A number typed after Space is written: "Hit points" of the first unit,
  // two bytes at record offset 16 of the table at 195760.
  ProgramSession session;
  ASSERT_EQ(session.run({cases[0].toField, Space, repeated(8, KeyScript{Backspace}), "300", Enter, Esc}), exitDone);
  EXPECT_EQ(byteDifferences(patched(session.original(), 195760 + 16, {0x2C, 0x01}), session.fileBytes()), "");
}

// Keys that no rule handles where they are pressed: nothing is drawn, no
// position changes and the program goes on (a code 255 included).
TEST(Browsing, KeysWithoutARuleDoNothing) {
  struct Case {
    const char* name;
    KeyScript before;
    KeyScript key;
  };
  const Case cases[] = {
      {"Enter on the section list", {Down}, {Enter}},
      {"Space on the section list", {}, {Space}},
      {"Enter on the record list", {Right, Down}, {Enter}},
      {"Space on the record list", {Right, Down}, {Space}},
      {"255 on the section list", {}, {255}},
      {"255 on the record list", {Right, PgDn}, {255}},
      {"255 on the field list", {Right, Right, Down}, {255}},
      {"Backspace", {Right, Right}, {Backspace}},
      {"F1", {Right}, {F1}},
      {"a digit", {Right, Right}, {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSession with, without;
    EXPECT_EQ(with.run({c.before, c.key}), ProgramSession::keysRanOut);
    without.run(c.before);
    EXPECT_EQ(with.readableScreen(), without.readableScreen());
    EXPECT_EQ(with.state().currentPanel, without.state().currentPanel);
    for (Panel panel : listPanels) {
      EXPECT_EQ(with.state().list(panel).cursorRow, without.state().list(panel).cursorRow);
      EXPECT_EQ(with.state().list(panel).topIndex, without.state().list(panel).topIndex);
    }
    EXPECT_EQ(with.fileBytes(), with.original());
  }
}

TEST(Browsing, CursorRestsAtColumn1OfRow25BetweenKeys) {
  ProgramSession session;
  std::vector<std::string> misplaced;
  int wait = 0;
  session.console().onKeyWait([&](const VirtualScreen& screen) {
    ++wait;
    if (screen.cursorColumn() != 1 || screen.cursorRow() != 25) {
      misplaced.push_back("wait " + std::to_string(wait) + ": (" + std::to_string(screen.cursorColumn()) + "," +
                          std::to_string(screen.cursorRow()) + ")");
    }
  });
  const KeyScript keys = {Right, Down, PgDn, End, Home, Up,   Left,  Down, Right, Right, End,
                          Up,    PgUp, F1,   255, "x",  Left, Enter, Left, Left,  Esc};
  EXPECT_EQ(session.run(keys), exitDone);
  EXPECT_EQ(misplaced, std::vector<std::string>{});
  EXPECT_EQ(session.fileBytes(), session.original());
}

}  // namespace
}  // namespace tabulith
