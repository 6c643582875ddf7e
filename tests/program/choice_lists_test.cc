// Whole-program tests of the choice lists in the edit panel: where each
// list opens, what its lines say, what Space and Enter write, and that Esc
// and the keys without a rule there write nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "schema/section_catalog.h"
#include "support/program_session.h"

namespace tabulith {
namespace {

// Catalog slots of the fields used here.
constexpr int32_t unitPrerequisites = 12;
// Each slot picks a field within a record, and for the short scroll positions used here it is also
// the field's line in the field list: slot 15 stands on screen row 4 + 15 = 19.
constexpr int32_t unitSidebarCommand1 = 15;
constexpr int32_t unitOwner = 23;
constexpr int32_t unitMovementType = 31;
constexpr int32_t unitWeaponType = 44;
constexpr int32_t structureFoundation = 32;
constexpr int32_t structureConstrOption1 = 43;

// One visible list row, columns 17 to 38: the markers around the line
// when the cursor is on it, the line from column 19.
std::string listRow(const std::string& line, bool cursor) {
  // Padding to 19 characters gives a fixed width: marker, blank, 19 of text, marker, 22 cells in
  // all. A longer line would be cut, not wrapped.
  std::string text = line;
  text.resize(19, ' ');
  return std::string(cursor ? "[" : " ") + " " + text + (cursor ? "]" : " ");
}

// The six visible rows 12 to 17, the cursor on `cursorRow`.
std::vector<std::string> listRows(const std::vector<std::string>& lines, int cursorRow) {
  // `lines` must hold at least six entries, since the index is not checked. A `cursorRow` outside
  // 0 to 5 marks no row at all.
  std::vector<std::string> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(listRow(lines[static_cast<size_t>(i)], i == cursorRow));
  return rows;
}

// Works on a copy and changes ASCII letters only, so digits, blanks and signs pass through.
std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Gives the form in which a list shows a line that is not the stored value.
std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Reads the same 22 cells per row that listRow builds, so the two vectors can be compared directly
// and a mismatch prints whole rows.
std::vector<std::string> shownRows(const ProgramSession& session) {
  std::vector<std::string> rows;
  for (int row = 12; row <= 17; ++row) rows.push_back(session.readableCells(row, 17, 38));
  return rows;
}

// Catalog coordinates of one field, from which both the file position to patch and the keys that
// reach the field are derived.
struct Field {
  int32_t section;
  int32_t record;
  int32_t slot;

  int32_t offset() const { return fieldFileOffset({section, record, slot}); }
  // The keys select the field in the field list, then Enter opens its list in the edit panel. Keys
  // that follow in a script therefore act inside the open list.
  KeyScript open() const { return {selectField({section, record, slot}), Enter}; }
};

// The values noted on these fields are what the demo file stores, and they fix where each list
// opens. A case that sets its own byte overrides them.
constexpr Field skiffMovement{unitsSection, 1, unitMovementType};     // 3, wheeled
constexpr Field walkerCommand{unitsSection, 4, unitSidebarCommand1};  // 9, sabotage
constexpr Field haulerWeapon{unitsSection, 3, unitWeaponType};        // 255, none
constexpr Field runnerWeapon{unitsSection, 0, unitWeaponType};        // 21, spark bolt
constexpr Field runnerOwner{unitsSection, 0, unitOwner};
constexpr Field runnerPrerequisites{unitsSection, 0, unitPrerequisites};
constexpr Field widePadFoundation{structuresSection, 1, structureFoundation};    // 3, 2x2
constexpr Field treadWorksOption{structuresSection, 4, structureConstrOption1};  // 2, dust crawler

// One list as it must look right after Enter, before any key moves the cursor.
struct OpenCase {
  const char* name;
  Field field;
  // Left empty, the case runs on the demo file's own value.
  std::optional<uint8_t> stored;   // first byte put into the field, if any
  // The stored value's line is written in capitals here. When no line stands for the stored value,
  // all six stay in their ordinary form.
  std::vector<std::string> lines;  // the six visible lines
  int cursorRow;
  // Counted from the top of the whole list, not of the window: sidebar command 9 sits on window
  // row 5, so the first visible line is 4.
  int32_t selected;  // the line under the cursor
};

TEST(ChoiceLists, SingleChoiceListsOpenOnTheStoredValueInCapitals) {
  const std::vector<OpenCase> cases = {
      {"movement type 3", skiffMovement, {}, {"foot", "tracked", "harvester", "WHEELED", "flying", "slither"}, 3, 3},
      {"movement type without a name",
       skiffMovement,
       6,
       {"foot", "tracked", "harvester", "wheeled", "flying", "slither"},
       0,
       0},
      {"sidebar command 9 scrolls",
       walkerCommand,
       {},
       {"area guard", "harvest", "return", "stop", "ambush", "SABOTAGE"},
       5,
       9},
      {"build grid 3", widePadFoundation, {}, {"1x1", "2x1", "1x2", "2X2", "2x3", "3x2"}, 3, 3},
      {"build grid 6, the last", widePadFoundation, 6, {"2x1", "1x2", "2x2", "2x3", "3x2", "3X3"}, 5, 6},
      {"unit 255 is None",
       haulerWeapon,
       {},
       {"None", "sandrunner", "dune skiff", "dust crawler", "spice hauler", "ridge walker"},
       0,
       0},
      {"unit 254 opens on None",
       haulerWeapon,
       254,
       {"None", "sandrunner", "dune skiff", "dust crawler", "spice hauler", "ridge walker"},
       0,
       0},
      {"unit 0",
       haulerWeapon,
       0,
       {"None", "SANDRUNNER", "dune skiff", "dust crawler", "spice hauler", "ridge walker"},
       1,
       1},
      {"unit 21 scrolls",
       runnerWeapon,
       {},
       {"mesa crusher", "haze drone", "base crawler", "dune wyrm", "ember shell", "SPARK BOLT"},
       5,
       22},
      {"unit 26, the last",
       runnerWeapon,
       26,
       {"spark bolt", "dart rocket", "glass round", "sonic ripple", "quartz charge", "SKY TORPEDO"},
       5,
       27},
      {"unit 100 opens on the last unit",
       runnerWeapon,
       100,
       {"spark bolt", "dart rocket", "glass round", "sonic ripple", "quartz charge", "sky torpedo"},
       5,
       27},
      {"a structure's construction option lists units",
       treadWorksOption,
       {},
       {"None", "sandrunner", "dune skiff", "DUST CRAWLER", "spice hauler", "ridge walker"},
       3,
       3},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    if (c.stored) image.setByte(c.field.offset(), *c.stored);
    // A fresh session for each case keeps cursor and scroll positions from leaking into the next
    // one.
    ProgramSession session(image);
    ASSERT_EQ(session.run(c.field.open()), ProgramSession::keysRanOut);
    EXPECT_EQ(shownRows(session), listRows(c.lines, c.cursorRow)) << session.readableScreen();
    EXPECT_EQ(session.state().currentPanel, Panel::edit);
    EXPECT_EQ(session.state().list(Panel::edit).selected(), c.selected);
    // The row below the window must stay blank even when the list has more lines to show.
    EXPECT_EQ(session.readableCells(18, 17, 38), std::string(22, ' ')) << "a seventh row";
    EXPECT_EQ(session.cursorColumn(), 1);
    EXPECT_EQ(session.cursorRow(), 25);
    // Opening a list must leave the file alone, also when the stored value has no line and the
    // cursor falls back to another one.
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  }
}

// Every sidebar command by its number: the name the field list shows, and
// the line the list opens on, in capitals; then, on a number without a name,
// the whole list in small letters, window by window.
TEST(ChoiceLists, EverySidebarCommandByNameInTheFieldAndTheList) {
  // The position in this vector is the stored number, so the order matters. There are 14 names,
  // which leaves 14 and 15 as numbers without one.
  const std::vector<std::string> names = {"Attack", "Move",   "Retreat",  "Guard", "Area Guard", "Harvest", "Return",
                                          "Stop",   "Ambush", "Sabotage", "Die",   "Hunt",       "Deploy",  "Destruct"};
  // "Sidebar command #1" of the first unit: record offset 34 in the table at 195760.
  constexpr int32_t commandOffset = 195760 + 34;
  // Kept apart from Enter so that the screen can be captured once with the field list in front and
  // once with the list open.
  const KeyScript toField = selectField({unitsSection, 0, unitSidebarCommand1});
  constexpr int fieldRow = 4 + unitSidebarCommand1;
  // Runs two past the last name to cover both sides of the boundary: 13 is "Destruct", 14 and 15
  // are invalid.
  for (int stored = 0; stored < 16; ++stored) {
    SCOPED_TRACE("stored " + std::to_string(stored));
    DemoTarget image;
    // The second byte is deliberately not zero. The name must come from the first byte alone, and
    // reading both as one number would match no name.
    image.setBytes(commandOffset, {static_cast<uint8_t>(stored), 0x5A});
    ProgramSession session(image);
    // One screen is kept after each part: index 0 shows the field list, index 1 the opened choice
    // list.
    const Snapshots run = runInParts(session, {toField, {Enter}});
    ASSERT_EQ(run.screens.size(), 2u);
    const bool named = stored < static_cast<int>(names.size());
    const std::string shown = named ? names[static_cast<size_t>(stored)] : "<Invalid type>";
    // substr counts from 0 while screen columns count from 1, so position 58 is column 59, the
    // start of the 20-cell value column.
    EXPECT_EQ(run.screens[0].rowText(fieldRow).substr(58, 20), shown + std::string(20 - shown.size(), ' '));
    // The cursor's row in the list, and the line on it.
    const int cursorRow = named ? std::min(stored, 5) : 0;
    // For a number without a name the cursor rests on "attack" in small letters, because capitals
    // mark the stored value and not the cursor.
    const std::string line = named ? asciiUpper(shown) : "attack";
    EXPECT_EQ(run.screens[1].rowText(12 + cursorRow).substr(16, 22), listRow(line, true));
  }

  DemoTarget image;
  // 14 is the first number without a name, so no line is in capitals and every window can be
  // compared in small letters.
  image.setBytes(commandOffset, {14, 0});
  ProgramSession session(image);
  const Snapshots run = runInParts(session, {toField, {Enter}, {PgDn, PgDn}, {PgDn}});
  ASSERT_EQ(run.screens.size(), 4u);
  const struct {
    int first;  // the line in the window's first row
    int cursorRow;
  } windows[] = {{0, 0}, {5, 5}, {8, 5}};
  // Window w is on screen w + 1, since screen 0 was taken before the list was opened.
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE("window " + std::to_string(w));
    for (int row = 0; row < 6; ++row) {
      const std::string line = asciiLower(names[static_cast<size_t>(windows[w].first + row)]);
      EXPECT_EQ(run.screens[static_cast<size_t>(w + 1)].rowText(12 + row).substr(16, 22),
                listRow(line, row == windows[w].cursorRow));
    }
  }
  // Paging through the list must not write, even though the stored number is one the list cannot
  // show.
  EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
}

// Checks the heading rows above the list. The expected strings carry their padding, so leftovers
// of earlier text to the right would show up too.
TEST(ChoiceLists, PanelNamesTheFieldAndItsHelp) {
  ProgramSession session;
  ASSERT_EQ(session.run(skiffMovement.open()), ProgramSession::keysRanOut);
  EXPECT_EQ(session.readableCells(6, 16, 65), " Section   : Dune Skiff                           ");
  EXPECT_EQ(session.readableCells(7, 16, 65), " Option    : Movement type                        ");
  EXPECT_EQ(session.readableCells(8, 16, 65), " Data type : Movement type.  Select one from the  ");
  EXPECT_EQ(session.readableCells(9, 16, 65), "             list.                                ");
  // The double frame marks the panel that has the keys. The field list behind must have changed to
  // a single frame at the same time.
  EXPECT_EQ(session.readableCells(5, 15, 15), "╔");
  EXPECT_EQ(session.readableCells(3, 30, 30), "┌");
}

// Space or Enter on a line writes its index (for the unit lists the unit's
// number, 255 for "None") into the field's first byte only, and closes the
// list; the field list shows the new value.
TEST(ChoiceLists, PickingALineWritesItIntoTheFirstByteAndCloses) {
  struct Case {
    const char* name;
    Field field;
    // Left empty, the field keeps the demo file's value.
    std::optional<uint8_t> stored;
    KeyScript keys;  // in the open list
    uint8_t written;
    std::string shown;
  };
  // Two cases press Enter without moving, to show that a value without a line is replaced by the
  // line the cursor opened on: movement 6 becomes 0, and unit 100 becomes 26. "None stays 255"
  // picks the line already stored, so the file must come out unchanged.
  const std::vector<Case> cases = {
      {"movement by Enter", skiffMovement, {}, {Down, Enter}, 4, "Flying"},
      {"movement by Space", skiffMovement, {}, {Up, Space}, 2, "Harvester"},
      {"movement without a name gets one", skiffMovement, 6, {Enter}, 0, "Foot"},
      {"sidebar command", walkerCommand, {}, {Down, Enter}, 10, "Die"},
      {"build grid", widePadFoundation, {}, {Down, Space}, 4, "2x3"},
      {"None stays 255", haulerWeapon, {}, {Space}, 255, "None"},
      {"unit record 4, a page down from None", haulerWeapon, {}, {PgDn, Enter}, 4, "Ridge Walker"},
      {"back to None", runnerWeapon, {}, {Home, Enter}, 255, "None"},
      {"past the table, then the last unit", runnerWeapon, 100, {Enter}, 26, "Sky Torpedo"},
      {"construction option", treadWorksOption, {}, {End, Space}, 26, "Sky Torpedo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    if (c.stored) image.setByte(c.field.offset(), *c.stored);
    // The second byte of these two-byte fields is never written.
    image.setByte(c.field.offset() + 1, 0xAB);
    ProgramSession session(image);
    ASSERT_EQ(session.run({c.field.open(), c.keys}), ProgramSession::keysRanOut);
    // Comparing the whole file, with just one byte patched in the expected copy, also proves that
    // the 0xAB next to it survived.
    EXPECT_EQ(byteDifferences(patched(session.original(), c.field.offset(), {c.written}), session.fileBytes()), "");
    EXPECT_EQ(session.state().currentPanel, Panel::fields);
    // The list's first line is on screen row 4, so the cursor's row in the window gives the screen
    // row of the edited field.
    const int row = 4 + session.state().list(Panel::fields).cursorRow;
    EXPECT_EQ(session.readableCells(row, 59, 78), (c.shown + std::string(20 - c.shown.size(), ' ')));
    // The whole work area was drawn again: the field list's frame is double.
    EXPECT_EQ(session.readableCells(3, 30, 30), "╔");
  }
}

TEST(ChoiceLists, OwnershipSpaceTogglesOneHouseAndWritesAtOnce) {
  DemoTarget image;
  image.setByte(runnerOwner.offset(), 0x05);
  const std::vector<std::string> opened = {"* HARKONNEN", "  atreides",  "* ORDOS",
                                           "  fremen",    "  sardaukar", "  mercenary"};
  ProgramSession atOpen(image);
  ASSERT_EQ(atOpen.run(runnerOwner.open()), ProgramSession::keysRanOut);
  EXPECT_EQ(shownRows(atOpen), listRows(opened, 0));

  // The list stays open, the cursor where it was, the line read back.
  ProgramSession toggled(image);
  ASSERT_EQ(toggled.run({runnerOwner.open(), Down, Space}), ProgramSession::keysRanOut);
  EXPECT_EQ(byteDifferences(patched(toggled.original(), runnerOwner.offset(), {0x07}), toggled.fileBytes()), "");
  std::vector<std::string> after = opened;
  after[1] = "* ATREIDES";
  EXPECT_EQ(shownRows(toggled), listRows(after, 1));
  EXPECT_EQ(toggled.state().currentPanel, Panel::edit);
  // Below the panel, the field list shows the value the list opened on
  // until the list closes.
  const int fieldRow = 4 + toggled.state().list(Panel::fields).cursorRow;
  ASSERT_GT(fieldRow, 19);
  EXPECT_EQ(toggled.readableCells(fieldRow, 59, 78), "Ha,Or               ");

  ProgramSession closed(image);
  ASSERT_EQ(closed.run({runnerOwner.open(), Down, Space, Enter}), ProgramSession::keysRanOut);
  EXPECT_EQ(closed.state().currentPanel, Panel::fields);
  EXPECT_EQ(closed.readableCells(4 + closed.state().list(Panel::fields).cursorRow, 59, 78), "Ha,At,Or            ");
  EXPECT_EQ(byteDifferences(patched(closed.original(), runnerOwner.offset(), {0x07}), closed.fileBytes()), "");
}

// Each Space writes the whole field from the flags read just before: the
// bits that have no line come back as they were.
TEST(ChoiceLists, FlagListsKeepTheBitsThatHaveNoLine) {
  struct Case {
    const char* name;
    Field field;
    // As many bytes as the field is wide, lowest byte first: bit 19 is bit 3 of the third byte.
    std::vector<uint8_t> stored;
    KeyScript keys;
    std::vector<uint8_t> written;
  };
  const std::vector<Case> cases = {
      {"owner bits 6 and 7, first house", runnerOwner, {0xC1}, {Space}, {0xC0}},
      {"owner bits 6 and 7, second house", runnerOwner, {0xC1}, {Down, Space}, {0xC3}},
      {"owner bits 6 and 7, last house", runnerOwner, {0xC1}, {End, Space}, {0xE1}},
      {"owner, two toggles", runnerOwner, {0xC1}, {Space, Down, Space}, {0xC2}},
      {"prerequisites bits 19 to 31, first line",
       runnerPrerequisites,
       {0x80, 0x00, 0xF8, 0xFF},
       {Space},
       {0x81, 0x00, 0xF8, 0xFF}},
      {"prerequisites bits 19 to 31, line 18",
       runnerPrerequisites,
       {0x80, 0x00, 0xF8, 0xFF},
       {End, Space},
       {0x80, 0x00, 0xFC, 0xFF}},
      {"prerequisites, a line toggled twice",
       runnerPrerequisites,
       {0x80, 0x00, 0xF8, 0xFF},
       {Down, Down, Space, Space},
       {0x80, 0x00, 0xF8, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTarget image;
    for (size_t i = 0; i < c.stored.size(); ++i) image.setByte(c.field.offset() + static_cast<int32_t>(i), c.stored[i]);
    ProgramSession session(image);
    ASSERT_EQ(session.run({c.field.open(), c.keys}), ProgramSession::keysRanOut);
    std::vector<uint8_t> expected = session.original();
    // Overwrites the field in a copy of the starting file, so a stray write anywhere else fails
    // the comparison as well.
    for (size_t i = 0; i < c.written.size(); ++i) expected[static_cast<size_t>(c.field.offset()) + i] = c.written[i];
    EXPECT_EQ(byteDifferences(expected, session.fileBytes()), "");
    // Space must leave a flag list open, unlike in the single choice lists, where it picks and
    // closes.
    EXPECT_EQ(session.state().currentPanel, Panel::edit);
  }
}

TEST(ChoiceLists, PrerequisitesListHasALineForEachStructure) {
  DemoTarget image;
  // 0x02 in the first byte is bit 1, and 0x04 in the third is bit 16 + 2 = 18, the last line. One
  // flag is visible at opening and the other only after scrolling.
  image.setBytes(runnerPrerequisites.offset(), {0x02, 0x00, 0x04, 0x00});  // structures 1 and 18
  ProgramSession atOpen(image), atEnd(image);
  ASSERT_EQ(atOpen.run(runnerPrerequisites.open()), ProgramSession::keysRanOut);
  EXPECT_EQ(shownRows(atOpen), listRows({"  bedrock pad", "* WIDE BEDROCK PAD", "  grand keep", "  skiff works",
                                         "  tread works", "  glider hangar"},
                                        0));
  ASSERT_EQ(atEnd.run({runnerPrerequisites.open(), End}), ProgramSession::keysRanOut);
  EXPECT_EQ(
      shownRows(atEnd),
      listRows({"  watch dome", "  trade dock", "  mend bay", "  picket wall", "  gun post", "* MISSILE POST"}, 5));
  EXPECT_EQ(atEnd.state().list(Panel::edit).selected(), 18);
}

// Esc closes any list without writing; in a flag list the toggles made
// before stay written. A second Esc then ends the program.
TEST(ChoiceLists, EscClosesWithoutWritingButKeepsToggles) {
  struct Case {
    const char* name;
    Field field;
    KeyScript keys;
    std::vector<uint8_t> written;  // from the field's offset; empty: unchanged
  };
  const std::vector<Case> cases = {
      {"single choice after moving", skiffMovement, {Down, Down, Esc}, {}},
      {"unit list after moving", runnerWeapon, {Home, Esc}, {}},
      {"flag list after two toggles", runnerOwner, {Space, Down, Space, Down, Esc}, {0x24}},  // 0x27, two flipped
      {"flag list Enter at once", runnerOwner, {Enter}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSession session;
    ASSERT_EQ(session.run({c.field.open(), c.keys, Esc}), exitDone);
    std::vector<uint8_t> expected = session.original();
    for (size_t i = 0; i < c.written.size(); ++i) expected[static_cast<size_t>(c.field.offset()) + i] = c.written[i];
    EXPECT_EQ(byteDifferences(expected, session.fileBytes()), "");
    EXPECT_EQ(session.state().currentPanel, Panel::fields);
    EXPECT_EQ(session.state().list(Panel::edit).cursorRow, 0);
    EXPECT_EQ(session.state().list(Panel::edit).topIndex, 0);
  }
}

TEST(ChoiceLists, KeysWithoutARuleInAListChangeNothing) {
  const KeyScript before = {runnerWeapon.open(), Up};
  ProgramSession reference;
  // The reference session stops just before the key under test, and its screen is what each of the
  // others must still match.
  reference.run(before);
  for (const KeyScript& key :
       {KeyScript{Left}, KeyScript{Right}, KeyScript{255}, KeyScript{Backspace}, KeyScript{F1}, KeyScript{"7"}}) {
    // Names the failing key by its codes, as the keys in this loop carry no case name.
    SCOPED_TRACE(testing::PrintToString(key.codes()));
    ProgramSession session;
    ASSERT_EQ(session.run({before, key}), ProgramSession::keysRanOut);
    EXPECT_EQ(session.readableScreen(), reference.readableScreen());
    EXPECT_EQ(session.state().currentPanel, Panel::edit);
    EXPECT_EQ(session.state().list(Panel::edit).selected(), reference.state().list(Panel::edit).selected());
    // The whole file is compared because a digit or Backspace taken as text input could change the
    // value without moving the cursor.
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  }
}

}  // namespace
}  // namespace tabulith
