// Target files that a game file would never be but a user's file may:
// record names of control bytes, escape sequences and bytes 128 to 255,
// references to everywhere and nowhere, files just long enough or too
// short, unit numbers past the table, prerequisites on nameless
// structures. The program must show every byte as one cell, the fixed texts
// where they belong, and open every editor on such records.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "base/cp437.h"
#include "console/terminal_output.h"
#include "demo_target.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "support/program_session.h"
#include "support/screen_rows.h"
#include "support/table_bytes.h"
#include "support/terminal_stream.h"

namespace tabulith {
namespace {

// Free bytes of the demo image between its texts and the signature.
constexpr int32_t freeTextSpace = 226500;

// Rows and columns of the screen that the checks look at.
constexpr int firstRecordRow = 9;  // record list, record 0
constexpr int recordColumn = 5;
constexpr int valueColumn = 59;    // field list values
constexpr int sectionLineRow = 6;  // "Section   : " in the edit panel
constexpr int optionLineRow = 7;   // "Option    : "
constexpr int labelColumn = 17;
constexpr int choiceRow = 12;  // first row of a choice list
constexpr int choiceColumn = 19;

std::string range(int first, int last) {
  std::string bytes;
  for (int code = first; code <= last; ++code) bytes += static_cast<char>(code);
  return bytes;
}

std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string cellsOf(const VirtualScreen& screen, int row, int first, int last) {
  return screen.rowText(row).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// A demo image whose extra texts go to free space below the signature.
class HostileImage {
 public:
  int32_t addText(const std::string& bytes) {
    const int32_t at = next_;
    demo.setText(at, bytes);
    next_ += static_cast<int32_t>(bytes.size()) + 1;
    return at;
  }
  void name(int32_t section, int32_t record, const std::string& bytes) {
    demo.setFieldRefOffset(section, record, 1, addText(bytes));
  }
  void setField(int32_t section, int32_t record, int32_t field, std::initializer_list<uint8_t> bytes) {
    demo.setBytes(fieldFileOffset({section, record, field}), bytes);
  }

  DemoTarget demo;

 private:
  int32_t next_ = freeTextSpace;
};

// ---------------------------------------------------------------------------
// Record names made of bytes a terminal would act on.

struct HostileName {
  const char* label;
  std::string bytes;  // shown up to its 18th byte
};

const std::vector<HostileName>& hostileNames() {
  static const std::vector<HostileName> names = {
      {"C0 controls 1 to 18", range(1, 18)},
      {"C0 controls 19 to 31 and DEL", range(19, 31) + "\x7F"},
      {"erase display", "\x1B[2J"},
      {"window title", "\x1B]0;title\x07"},
      {"C1 controls 128 to 145", range(128, 145)},
      {"C1 controls 146 to 159, then 160 to 163", range(146, 163)},
      {"bytes 238 to 255", range(238, 255)},
      {"controls 1 to 40, longer than a name", range(1, 40)},
  };
  return names;
}

TEST(HostileFile, NamesOfControlAndHighBytesShowAsCellsEverywhere) {
  for (const HostileName& name : hostileNames()) {
    SCOPED_TRACE(name.label);
    HostileImage image;
    image.name(unitsSection, 0, name.bytes);
    image.name(structuresSection, 0, name.bytes);
    image.setField(unitsSection, 0, 12, {0x01, 0, 0, 0});  // requires structure 0
    image.setField(unitsSection, 0, 44, {0, 0});           // weapon: unit 0 itself
    ProgramSession session(image.demo);
    const Snapshots run = runInParts(session, {
                                                  {Right, Right, Down},                // field list on "Name code ref."
                                                  {Enter},                             // reference editor
                                                  {Enter},                             // its preview of the same offset
                                                  {Esc, repeated(11, {Down}), Enter},  // the Prerequisites list
                                                  {Esc, repeated(32, {Down}), Enter},  // the Weapon type list
                                                  {Esc, Esc},
                                              });
    ASSERT_EQ(run.status, exitDone) << session.readableScreen();
    ASSERT_EQ(run.screens.size(), 5u);
    const std::string shown = name.bytes.substr(0, 18);
    const int length = static_cast<int>(shown.size());
    EXPECT_EQ(cellsOf(run.screens[0], firstRecordRow, recordColumn, recordColumn + 18), padded(shown, 19));
    EXPECT_EQ(cellsOf(run.screens[0], 5, valueColumn, valueColumn + 18), padded(shown, 19));
    EXPECT_EQ(cellsOf(run.screens[1], sectionLineRow, labelColumn, labelColumn + 11 + length), "Section   : " + shown);
    const std::string preview = "New string: \"" + shown + "\"";
    EXPECT_EQ(cellsOf(run.screens[2], 15, labelColumn, labelColumn - 1 + static_cast<int>(preview.size())), preview);
    // A line reaching the right marker's column loses its last character to it.
    const std::string flagLine = ("* " + asciiUpper(shown)).substr(0, 19);
    EXPECT_EQ(cellsOf(run.screens[3], choiceRow, choiceColumn, choiceColumn - 1 + static_cast<int>(flagLine.size())),
              flagLine);
    EXPECT_EQ(cellsOf(run.screens[4], choiceRow + 1, choiceColumn, choiceColumn - 1 + length), asciiUpper(shown));
    EXPECT_EQ(session.fileBytes(), session.original());
  }
}

// Every code written to a cell reaches the terminal as the UTF-8 of its
// glyph: the stream holds no control byte but the ESC of its own cursor
// moves, and no C1 control, raw or encoded.
TEST(HostileFile, TerminalStreamOfHostileNamesHoldsOnlyCursorMovesAndGlyphs) {
  HostileImage image;
  const auto& names = hostileNames();
  for (int32_t record = 0; record < sectionTable[unitsSection].recordCount; ++record) {
    image.name(unitsSection, record, names[static_cast<size_t>(record) % names.size()].bytes);
  }
  ProgramSession session(image.demo);
  const Snapshots run = runInParts(session, {{Right, Right, Down, Enter}});
  ASSERT_EQ(run.screens.size(), 1u);
  ASSERT_EQ(run.status, ProgramSession::keysRanOut);

  // The program's screen, then one that holds every code once.
  VirtualScreen everyCode;
  for (int code = 0; code < 256; ++code) {
    everyCode.moveCursor(1 + code % 64, 2 + code / 64);
    everyCode.writeText(Text(std::string_view(range(code, code))));
  }
  for (const VirtualScreen* screen : {&run.screens[0], static_cast<const VirtualScreen*>(&everyCode)}) {
    TerminalOutput output;
    std::string bytes;
    output.render(*screen, bytes);
    TerminalStream terminal;
    terminal.feed(bytes);
    ASSERT_EQ(terminal.firstFault(), "");
    // Every cell sent shows the glyph of its code; one never sent is blank.
    for (int row = 1; row <= VirtualScreen::rows; ++row) {
      for (int column = 1; column <= VirtualScreen::columns; ++column) {
        if (terminal.glyph(column, row) == TerminalStream::neverSent) {
          ASSERT_EQ(screen->cell(column, row), ' ') << "column " << column << ", row " << row;
          continue;
        }
        ASSERT_EQ(terminal.glyph(column, row), cp437ToUnicode(screen->cell(column, row)))
            << "column " << column << ", row " << row;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// References to the edges of the file and beyond, as record names.

struct ReferenceCase {
  const char* label;
  Reference ref;
  std::string shownName;
  std::string oldValueLine;  // row 10 of the reference editor
  // What Enter on the entry line at once shows: the refusal at (49, 12) or
  // the preview at (17, 14).
  int row, column;
  std::string afterEnter;
};

TEST(HostileFile, NameReferencesToTheFileEdgesAndBeyond) {
  static_assert(DemoTarget::defaultSize == 283456, "the cases below encode offsets of this size");
  const ReferenceCase cases[] = {
      {"referenceBase, offset 0",
       {{0x32, 0xEC, 0x85, 0x00}},
       "<invalid ref>",
       "Old value : 32 EC 85 00  (offset 0)",
       14,
       17,
       "New value : 00 00 00 00  (blank)"},
      {"null reference",
       {{0, 0, 0, 0}},
       "<no reference>",
       "Old value : 00 00 00 00  (offset 0)",
       14,
       17,
       "New value : 00 00 00 00  (blank)"},
      {"last byte of the file",
       {{0x32, 0xF0, 0xD8, 0x3F}},
       "",
       "Old value : 32 F0 D8 3F  (offset 283455)",
       14,
       17,
       "New value : 32 F0 D8 3F  (offset 283455)"},
      {"end of the file",
       {{0x32, 0xF0, 0xD8, 0x40}},
       "",
       "Old value : 32 F0 D8 40  (offset 283456)",
       12,
       49,
       "Value too large!"},
      {"past the end",
       {{0x32, 0xF0, 0xD8, 0xA4}},
       "",
       "Old value : 32 F0 D8 A4  (offset -1)",
       12,
       49,
       "Value too small!"},
      {"just below referenceBase",
       {{0x32, 0xEC, 0x84, 0xFF}},
       "<invalid ref>",
       "Old value : 32 EC 84 FF  (offset -1)",
       12,
       49,
       "Value too small!"},
      {"FF FF FF FF",
       {{0xFF, 0xFF, 0xFF, 0xFF}},
       "<invalid ref>",
       "Old value : FF FF FF FF  (offset -1)",
       12,
       49,
       "Value too small!"},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.label);
    HostileImage image;
    image.demo.setFieldRef(unitsSection, 0, 1, c.ref);
    ProgramSession session(image.demo);
    const Snapshots run = runInParts(session, {{Right, Right, Down}, {Enter}, {Enter}, {Esc, Esc}});
    ASSERT_EQ(run.status, exitDone) << session.readableScreen();
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_EQ(cellsOf(run.screens[0], firstRecordRow, recordColumn, recordColumn + 18), padded(c.shownName, 19));
    EXPECT_EQ(cellsOf(run.screens[0], 5, valueColumn, valueColumn + 18), padded(c.shownName, 19));
    EXPECT_EQ(cellsOf(run.screens[1], 10, labelColumn, labelColumn - 1 + static_cast<int>(c.oldValueLine.size())),
              c.oldValueLine);
    EXPECT_EQ(cellsOf(run.screens[2], c.row, c.column, c.column - 1 + static_cast<int>(c.afterEnter.size())),
              c.afterEnter);
    EXPECT_EQ(session.fileBytes(), session.original()) << "a cancelled edit wrote";
  }
}

// ---------------------------------------------------------------------------
// Files at the length limit of the version check.

TEST(HostileFile, FileJustLongEnoughForTheSignatureOpensAndOneByteShorterDoesNot) {
  struct SizeCase {
    int32_t size;
    int status;
    int row, column;
    std::string shown;
  };
  const SizeCase cases[] = {
      {minimalTargetSize, exitDone, 4, 5, "Units       "},
      {minimalTargetSize - 1, exitRefused, 3, 1, "Invalid \"DUNE2.EXE\" file."},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    DemoTarget image;
    image.resize(static_cast<size_t>(c.size));
    ProgramSession session(image);
    EXPECT_EQ(session.run({Esc}), c.status);
    EXPECT_EQ(session.cells(c.row, c.column, c.column - 1 + static_cast<int>(c.shown.size())), c.shown)
        << session.readableScreen();
    EXPECT_EQ(session.fileBytes(), session.original());
  }
}

// ---------------------------------------------------------------------------
// Unit numbers past the Units table in the fields that name a unit.

struct UnitNumberCase {
  const char* label;
  uint8_t stored;
  std::string shown;       // the field list value
  int cursorRow;           // the choice list's cursor row when it opens
  std::string cursorLine;  // the line under it
  uint8_t written;         // Space there stores this
  std::string shownAfter;
};

TEST(HostileFile, UnitNumbersPastTheTableShowWhatLiesThereAndCanBeReplaced) {
  const UnitNumberCase cases[] = {
      {"first number past the table", 27, "Beyond 27", 5, "sky torpedo", 26, "Sky Torpedo"},
      {"a reference of FF FF FF FF there", 100, "<invalid ref>", 5, "sky torpedo", 26, "Sky Torpedo"},
      {"referenceBase there", 253, "<invalid ref>", 5, "sky torpedo", 26, "Sky Torpedo"},
      {"254, one below none", 254, "Beyond 254", 0, "None", 255, "None"},
      {"255, none", 255, "None", 0, "None", 255, "None"},
  };
  // The fields, each on the last row of the field list once selected.
  struct Field {
    int32_t section, record, field;
  };
  const Field fields[] = {
      {unitsSection, 0, 44},       // Weapon type
      {structuresSection, 2, 43},  // Constr. option #1
  };
  for (const Field& f : fields) {
    for (const UnitNumberCase& c : cases) {
      SCOPED_TRACE(std::string(c.label) + ", section " + std::to_string(f.section));
      HostileImage image;
      image.demo.setFieldRefOffset(unitsSection, 27, 1, image.addText("Beyond 27"));
      image.demo.setFieldRef(unitsSection, 100, 1, Reference{{0xFF, 0xFF, 0xFF, 0xFF}});
      image.demo.setFieldRef(unitsSection, 253, 1, referenceBase);
      image.demo.setFieldRefOffset(unitsSection, 254, 1, image.addText("Beyond 254"));
      image.demo.setFieldByte(f.section, f.record, f.field, c.stored);
      ProgramSession session(image.demo);
      const Snapshots run = runInParts(session, {selectField({f.section, f.record, f.field}), {Enter}, {Space}, {Esc}});
      ASSERT_EQ(run.status, exitDone) << session.readableScreen();
      ASSERT_EQ(run.screens.size(), 3u);
      constexpr int lastOptionRow = 23;
      EXPECT_EQ(cellsOf(run.screens[0], lastOptionRow, valueColumn, valueColumn + 18), padded(c.shown, 19));
      const VirtualScreen& list = run.screens[1];
      EXPECT_EQ(list.cell(labelColumn, choiceRow + c.cursorRow), '[');
      EXPECT_EQ(cellsOf(list, choiceRow + c.cursorRow, choiceColumn, choiceColumn + 18), padded(c.cursorLine, 19));
      // No unit line is in capitals: the stored number names none of them.
      for (int row = choiceRow; row <= choiceRow + 5; ++row) {
        const std::string line = cellsOf(list, row, choiceColumn, choiceColumn + 18);
        if (line != padded("None", 19)) {
          EXPECT_NE(line, asciiUpper(line)) << "row " << row;
        }
      }
      EXPECT_EQ(cellsOf(run.screens[2], lastOptionRow, valueColumn, valueColumn + 18), padded(c.shownAfter, 19));
      const std::vector<uint8_t> expected =
          patched(session.original(), fieldFileOffset({f.section, f.record, f.field}), {c.written});
      EXPECT_EQ(byteDifferences(expected, session.fileBytes()), "");
    }
  }
}

// ---------------------------------------------------------------------------
// Bit sets whose shown members have empty or missing names, or none at all.

struct FlagTextCase {
  const char* label;
  int32_t field;  // of Units record 0
  std::vector<uint8_t> bytes;
  std::vector<int32_t> emptyNamed;  // structures whose name is the empty text
  std::vector<int32_t> nullNamed;   // structures whose name reference is null
  std::string shown;
  std::string firstLine;  // line 0 of the list
};

TEST(HostileFile, FlagSetsOfNamelessStructuresAndUnshownBits) {
  constexpr int32_t prerequisites = 12, owner = 23;
  const FlagTextCase cases[] = {
      {"one structure, empty name", prerequisites, {0x01, 0, 0, 0}, {0}, {}, "(none)", "* "},
      {"two structures, empty names", prerequisites, {0x03, 0, 0, 0}, {0, 1}, {}, ",", "* "},
      {"empty name, then a named one", prerequisites, {0x09, 0, 0, 0}, {0}, {}, ",Ski", "* "},
      {"null name reference", prerequisites, {0x01, 0, 0, 0}, {}, {0}, "<no", "* <NO REFERENCE>"},
      {"only bits 19 to 31", prerequisites, {0, 0, 0xF8, 0xFF}, {}, {}, "(none)", "  bedrock pad"},
      {"owner bits 6 and 7 only", owner, {0xC0}, {}, {}, "(none)", "  harkonnen"},
  };
  for (const FlagTextCase& c : cases) {
    SCOPED_TRACE(c.label);
    HostileImage image;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      image.demo.setByte(fieldFileOffset({unitsSection, 0, c.field}) + static_cast<int32_t>(i), c.bytes[i]);
    }
    const int32_t empty = image.addText("");
    for (int32_t s : c.emptyNamed) image.demo.setFieldRefOffset(structuresSection, s, 1, empty);
    for (int32_t s : c.nullNamed) image.demo.setFieldRef(structuresSection, s, 1, nullReference);
    ProgramSession session(image.demo);
    const Snapshots run = runInParts(session, {selectField({unitsSection, 0, c.field}), {Enter}, {Esc, Esc}});
    ASSERT_EQ(run.status, exitDone) << session.readableScreen();
    ASSERT_EQ(run.screens.size(), 2u);
    const int row = 4 + std::min(c.field, 19);  // past row 19 of the window the list scrolls
    EXPECT_EQ(cellsOf(run.screens[0], row, valueColumn, valueColumn + 18), padded(c.shown, 19));
    EXPECT_EQ(cellsOf(run.screens[1], choiceRow, choiceColumn, choiceColumn + 18), padded(c.firstLine, 19));
    EXPECT_EQ(session.fileBytes(), session.original());
  }
}

// ---------------------------------------------------------------------------
// Every editor opened, one after the other, on records where every field is
// hostile at once.

void makeEveryFieldHostile(HostileImage& image, int32_t section, int32_t record, const std::string& name) {
  const SectionDef& def = sectionTable[section];
  for (int32_t field = 0; field < def.fieldCount; ++field) {
    const int32_t at = fieldFileOffset({section, record, field});
    for (int32_t i = 0; i < fieldSize(def.fields[field].type); ++i) image.demo.setByte(at + i, 0xFF);
    switch (def.fields[field].type) {
      case FieldType::sidebarCommand:
      case FieldType::movementType:
      case FieldType::buildGrid:
        image.demo.setByte(at, 200);  // no name
        break;
      case FieldType::weaponType:
      case FieldType::constructionOption:
        image.demo.setByte(at, static_cast<uint8_t>(27 + field));  // past the table
        break;
      default:
        break;
    }
  }
  image.name(section, record, name);
  image.demo.setFieldRef(section, record, 3, referenceBase);
}

TEST(HostileFile, EveryEditorOpensAndClosesOnAFullyHostileRecord) {
  const std::string name = "\x1B[2J\x9B"
                           "1;1H\x07\x7F\x80\xFF";
  HostileImage image;
  makeEveryFieldHostile(image, unitsSection, 0, name);
  makeEveryFieldHostile(image, structuresSection, 0, name);
  for (int32_t section : {unitsSection, structuresSection}) {
    SCOPED_TRACE("section " + std::to_string(section));
    const SectionDef& def = sectionTable[section];
    ProgramSession session(image.demo);
    KeyScript keys = section == unitsSection ? KeyScript{Right, Right} : KeyScript{Down, Right, Right};
    // Enter opens the field's editor; Esc leaves any of them unwritten.
    keys += repeated(def.fieldCount, {Enter, Esc, Down});
    int editorsSeen = 0;
    std::string firstFault;
    session.console().onKeyWait([&](const VirtualScreen& screen) {
      const EditorState& state = session.state();
      if (state.currentPanel != Panel::edit || !firstFault.empty()) return;
      ++editorsSeen;
      const std::string optionLine = "Option    : " + def.fields[state.selectedField()].name.str();
      if (cellsOf(screen, sectionLineRow, labelColumn, labelColumn + 11 + static_cast<int>(name.size())) !=
              "Section   : " + name ||
          cellsOf(screen, optionLineRow, labelColumn, labelColumn - 1 + static_cast<int>(optionLine.size())) !=
              optionLine) {
        firstFault =
            "edit panel of field " + std::to_string(state.selectedField()) + " shows the wrong record or field";
      }
    });
    EXPECT_EQ(session.run(keys + KeyScript{Esc}), exitDone) << session.readableScreen();
    session.console().onKeyWait(nullptr);
    EXPECT_EQ(firstFault, "");
    EXPECT_EQ(editorsSeen, def.fieldCount);
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  }
}

}  // namespace
}  // namespace tabulith
