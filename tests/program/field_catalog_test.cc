// Whole-program tests of the two tables as the file format lays them out:
// where each table and record lies, the name, size and type of every
// field, each checked by what the program shows for bytes planted at the
// offsets of the format and by what its editors write there; and the two
// help lines of every field type in the edit panel. The layouts and texts
// below are written out from the format and the program's documentation,
// not taken from the program.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/screen_rows.h"

namespace tabulith {
namespace {

// What a field holds, by the size and meaning of its bytes.
enum class Kind {
  byte,           // 1 byte, unsigned
  word,           // 2 bytes, signed, low byte first
  reference,      // 4 bytes, a reference to a text
  owner,          // 1 byte of house bits
  command,        // 2 bytes, a sidebar command in the first
  movement,       // 2 bytes, a movement type in the first
  weapon,         // 2 bytes, a unit number in the first
  grid,           // 2 bytes, a build grid in the first
  construction,   // 2 bytes, a unit number in the first
  prerequisites,  // 4 bytes of structure bits
};

int sizeOf(Kind kind) {
  switch (kind) {
    case Kind::byte:
    case Kind::owner:
      return 1;
    case Kind::reference:
    case Kind::prerequisites:
      return 4;
    default:
      return 2;
  }
}

struct Field {
  const char* name;
  Kind kind;
  int32_t offset;  // from the start of the record
};

struct Table {
  const char* title;
  int32_t start;  // file offset of record 0
  int32_t records;
  int32_t recordSize;
  std::vector<Field> fields;
};

// clang-format off
const Table units = {
    "Units", 195760, 27, 90,
    {
        {"Short name ID", Kind::word, 0},        {"Name code ref.", Kind::reference, 2},
        {"Long name ID", Kind::word, 6},         {"WSA file code ref.", Kind::reference, 8},
        {"Unknown 005", Kind::word, 12},         {"Unknown 006", Kind::word, 14},
        {"Hit points", Kind::word, 16},          {"Unknown 008", Kind::word, 18},
        {"Sidebar icon gfxID", Kind::word, 20},  {"Cost", Kind::word, 22},
        {"Build Time", Kind::word, 24},          {"Tech level", Kind::word, 26},
        {"Prerequisites", Kind::prerequisites, 28}, {"Unknown 014", Kind::byte, 32},
        {"Upgrades needed", Kind::byte, 33},     {"Sidebar command #1", Kind::command, 34},
        {"Sidebar command #2", Kind::command, 36}, {"Sidebar command #3", Kind::command, 38},
        {"Sidebar command #4", Kind::command, 40}, {"Unknown 020", Kind::word, 42},
        {"Unknown 021", Kind::byte, 44},         {"Unknown 022", Kind::word, 45},
        {"Unknown 023", Kind::word, 47},         {"Owner", Kind::owner, 49},
        {"Unknown 025", Kind::word, 50},         {"Unknown 026", Kind::word, 52},
        {"Unknown 027", Kind::byte, 54},         {"Unknown 028", Kind::byte, 55},
        {"Unknown 029", Kind::byte, 56},         {"Unknown 030", Kind::byte, 57},
        {"Sight", Kind::word, 58},               {"Movement type", Kind::movement, 60},
        {"Unknown 033", Kind::word, 62},         {"Speed", Kind::word, 64},
        {"Unknown 035", Kind::word, 66},         {"Unit gfxID", Kind::word, 68},
        {"Turret gfxID", Kind::word, 70},        {"Unknown 038", Kind::word, 72},
        {"Unknown 039", Kind::word, 74},         {"Unknown 040", Kind::word, 76},
        {"Weapon rate of fire", Kind::word, 78}, {"Weapon range", Kind::word, 80},
        {"Weapon damage", Kind::word, 82},       {"Unknown 044", Kind::word, 84},
        {"Weapon type", Kind::weapon, 86},       {"Unknown 046", Kind::word, 88},
    }};

const Table structures = {
    "Structures", 193930, 19, 96,
    {
        {"Short name ID", Kind::word, 0},          {"Name code ref.", Kind::reference, 2},
        {"Long name ID", Kind::word, 6},           {"WSA file code ref.", Kind::reference, 8},
        {"Unknown 005", Kind::word, 12},           {"Unknown 006", Kind::word, 14},
        {"Hit points", Kind::word, 16},            {"Unknown 008", Kind::word, 18},
        {"Sidebar icon gfxID", Kind::word, 20},    {"Cost", Kind::word, 22},
        {"Build Time", Kind::word, 24},            {"Tech level", Kind::word, 26},
        {"Prerequisites", Kind::prerequisites, 28}, {"Build order", Kind::byte, 32},
        {"CY upgrades needed", Kind::byte, 33},    {"Unknown 018", Kind::byte, 34},
        {"Unknown 019", Kind::byte, 35},           {"Unknown 020", Kind::byte, 36},
        {"Unknown 021", Kind::byte, 37},           {"Unknown 022", Kind::byte, 38},
        {"Unknown 023", Kind::byte, 39},           {"Unknown 024", Kind::byte, 40},
        {"Unknown 025", Kind::byte, 41},           {"Unknown 026", Kind::byte, 42},
        {"Structure ID", Kind::word, 43},          {"Weapon damage", Kind::word, 45},
        {"Unknown 027", Kind::word, 47},           {"Owner", Kind::owner, 49},
        {"Is repair facility?", Kind::word, 50},   {"Units can enter?", Kind::word, 52},
        {"Spice storage", Kind::word, 54},         {"Power consumed", Kind::word, 56},
        {"Foundation size", Kind::grid, 58},       {"Unknown 036", Kind::word, 60},
        {"Unknown 037", Kind::word, 62},           {"(building graphics)", Kind::byte, 64},
        {"(building graphics)", Kind::byte, 65},   {"Unknown 040", Kind::word, 66},
        {"(building graphics)", Kind::byte, 68},   {"(building graphics)", Kind::byte, 69},
        {"Unknown 043", Kind::word, 70},           {"(building graphics)", Kind::byte, 72},
        {"(building graphics)", Kind::byte, 73},   {"Constr. option #1", Kind::construction, 74},
        {"Constr. option #2", Kind::construction, 76}, {"Constr. option #3", Kind::construction, 78},
        {"Constr. option #4", Kind::construction, 80}, {"Constr. option #5", Kind::construction, 82},
        {"Constr. option #6", Kind::construction, 84}, {"Constr. option #7", Kind::construction, 86},
        {"Constr. option #8", Kind::construction, 88}, {"1st upgrade techlvl", Kind::word, 90},
        {"2nd upgrade techlvl", Kind::word, 92},   {"3rd upgrade techlvl", Kind::word, 94},
    }};
// clang-format on

// The tables as written above hold together: each field starts where the
// one before it ends, the last one ends with the record, and the records of
// the two tables neither overlap nor touch (six bytes lie between them).
TEST(FieldCatalog, TheLayoutsWrittenHereAddUp) {
  for (const Table* table : {&units, &structures}) {
    SCOPED_TRACE(table->title);
    int32_t next = 0;
    for (const Field& field : table->fields) {
      EXPECT_EQ(field.offset, next) << field.name;
      next = field.offset + sizeOf(field.kind);
    }
    EXPECT_EQ(next, table->recordSize);
  }
  EXPECT_EQ(structures.start + structures.records * structures.recordSize + 6, units.start);
}

int32_t fieldOffset(const Table& table, int32_t record, int32_t slot) {
  return table.start + record * table.recordSize + table.fields[static_cast<size_t>(slot)].offset;
}

void putLittleEndian(DemoTarget& image, int32_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) image.setByte(offset + i, static_cast<uint8_t>(value >> (8 * i)));
}

// A reference to a file offset: the offset plus 32 EC 85 00.
void putReference(DemoTarget& image, int32_t at, int32_t textOffset) {
  putLittleEndian(image, at, 0x32EC8500u + static_cast<uint32_t>(textOffset), 4);
}

std::string numbered(const char* prefix, int number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%02d", prefix, number);
  return text;
}

// A demo file whose records are renamed through their "Name code ref.",
// written at the offsets of the layout: unit n "U<n> unit", structure n
// "S<n> site" (so each structure has its own three-letter prefix), and the
// record just past each table named too.
class NamedImage {
 public:
  NamedImage() {
    for (int32_t n = 0; n <= units.records; ++n) putReference(image, fieldOffset(units, n, 1), addText(unitName(n)));
    for (int32_t n = 0; n <= structures.records; ++n) {
      putReference(image, fieldOffset(structures, n, 1), addText(structureName(n)));
    }
  }
  static std::string unitName(int n) { return numbered("U", n) + " unit"; }
  static std::string structureName(int n) { return numbered("S", n) + " site"; }

  // Stores a text in the free bytes below the signature; its offset.
  int32_t addText(const std::string& text) {
    const int32_t at = next_;
    image.setText(at, text);
    next_ += static_cast<int32_t>(text.size()) + 1;
    return at;
  }

  DemoTarget image;

 private:
  int32_t next_ = 226100;
};

// Plants bytes in each field of one record; the values the field list is
// then to show, by slot. They differ from field to field, so a field read
// a byte off, or with the size of another type, shows something else.
std::vector<std::string> plantEveryField(NamedImage& named, const Table& table, int32_t record) {
  struct Choice {
    uint8_t stored;
    const char* shown;
  };
  const Choice commands[] = {{4, "Area Guard"}, {9, "Sabotage"}, {13, "Destruct"}, {0, "Attack"}};
  const int unitNumbers[] = {2, 0, 26, 255, 3, 4, 5, 6};
  int commandCount = 0, unitCount = 0;
  std::vector<std::string> planted;
  for (int32_t slot = 0; slot < static_cast<int32_t>(table.fields.size()); ++slot) {
    const Field& field = table.fields[static_cast<size_t>(slot)];
    const int32_t at = fieldOffset(table, record, slot);
    std::string shown;
    switch (field.kind) {
      case Kind::byte: {
        const int value = 100 + slot;
        putLittleEndian(named.image, at, static_cast<uint32_t>(value), 1);
        shown = std::to_string(value);
        break;
      }
      case Kind::word: {
        const int value = (slot % 2 == 0 ? -1 : 1) * (1000 + 37 * slot);
        putLittleEndian(named.image, at, static_cast<uint32_t>(value), 2);
        shown = std::to_string(value);
        break;
      }
      case Kind::reference:
        if (slot == 1) {
          shown = &table == &units ? NamedImage::unitName(record) : NamedImage::structureName(record);
        } else {
          shown = std::string(table.title).substr(0, 1) + " text " + std::to_string(slot);
          putReference(named.image, at, named.addText(shown));
        }
        break;
      case Kind::owner:
        // Bits 6 and 7 belong to no house.
        putLittleEndian(named.image, at, &table == &units ? 0xC5 : 0x3F, 1);
        shown = &table == &units ? "Ha,Or" : "Ha,At,Or,Fr,Sa,Me";
        break;
      case Kind::command: {
        const Choice& c = commands[commandCount++ % 4];
        named.image.setBytes(at, {c.stored, 0xEE});
        shown = c.shown;
        break;
      }
      case Kind::movement:
        named.image.setBytes(at, {3, 0x99});
        shown = "Wheeled";
        break;
      case Kind::grid:
        named.image.setBytes(at, {3, 0x99});
        shown = "2x2";
        break;
      case Kind::weapon:
      case Kind::construction: {
        const int unit = unitNumbers[unitCount++ % 8];
        named.image.setBytes(at, {static_cast<uint8_t>(unit), 0x01});
        shown = unit == 255 ? "None" : NamedImage::unitName(unit);
        break;
      }
      case Kind::prerequisites:
        if (&table == &units) {
          named.image.setBytes(at, {0x05, 0x00, 0x00, 0x00});  // structures 0 and 2
          shown = "S00,S02";
        } else {
          // All 19 structures, and bits 19 to 31 that stand for none.
          named.image.setBytes(at, {0xFF, 0xFF, 0xFF, 0xFF});
          shown = "S00,S01,S02,S03,...";
        }
        break;
    }
    planted.push_back(shown);
  }
  return planted;
}

// Every field of a record, in order: its name in the field list and the
// value planted at its offset in the value column, through the three
// windows that the field list shows (the top, two pages down, the end).
// Then the record list's end: the table's last record, named from its own
// "Name code ref.".
TEST(FieldCatalog, EveryFieldShowsItsNameAndTheValueAtItsOffset) {
  struct Case {
    const Table* table;
    int32_t record;
    KeyScript toFields;  // from the start to the field list of the record
  };
  const Case cases[] = {
      {&units, 5, {Right, repeated(5, {Down}), Right}},
      {&structures, 7, {Down, Right, repeated(7, {Down}), Right}},
  };
  for (const Case& c : cases) {
    const Table& table = *c.table;
    SCOPED_TRACE(table.title);
    NamedImage named;
    const std::vector<std::string> planted = plantEveryField(named, table, c.record);
    ProgramSession session(named.image);
    const Snapshots run = runInParts(session, {c.toFields, {PgDn, PgDn}, {End}, {Left, End}});
    ASSERT_EQ(run.screens.size(), 4u) << session.readableScreen();

    const int32_t count = static_cast<int32_t>(table.fields.size());
    const int32_t tops[] = {0, 19, count - 20};
    for (int part = 0; part < 3; ++part) {
      const VirtualScreen& screen = run.screens[static_cast<size_t>(part)];
      for (int32_t row = 0; row < 20; ++row) {
        const int32_t slot = tops[part] + row;
        SCOPED_TRACE("field " + std::to_string(slot));
        const std::string line = screen.rowText(4 + row);
        EXPECT_EQ(line.substr(33, 20), padded(table.fields[static_cast<size_t>(slot)].name, 20));
        EXPECT_EQ(line.substr(58, 20), padded(planted[static_cast<size_t>(slot)], 20));
      }
    }
    // The record list ends at the last record: its first row then shows
    // record count - 15 and its last row the last record.
    const VirtualScreen& records = run.screens[3];
    const auto nameOf = [&](int32_t n) {
      return padded(&table == &units ? NamedImage::unitName(n) : NamedImage::structureName(n), 19);
    };
    EXPECT_EQ(records.rowText(9).substr(4, 19), nameOf(table.records - 15));
    EXPECT_EQ(records.rowText(23).substr(4, 19), nameOf(table.records - 1));
    EXPECT_EQ(byteDifferences(session.original(), session.fileBytes()), "");
  }
}

// What each editor writes, watched at the file: the bytes of the field at
// its offset in the layout and no others, as many as its type holds (the
// choice types of two bytes only their first).
TEST(FieldCatalog, EachEditorWritesItsFieldsBytesAtItsOffset) {
  struct Case {
    const char* label;
    const Table* table;
    int32_t record, slot;
    KeyScript keys;  // in the edit panel
    std::vector<uint8_t> written;
  };
  const KeyScript emptied = repeated(8, KeyScript{Backspace});
  const std::vector<Case> cases = {
      {"byte", &units, 3, 20, {emptied, "-56", Enter}, {200}},
      {"word at an odd offset", &units, 3, 21, {emptied, "-300", Enter}, {0xD4, 0xFE}},
      {"word after a run of bytes", &structures, 2, 24, {emptied, "32767", Enter}, {0xFF, 0x7F}},
      {"reference", &units, 3, 3, {emptied, "1000", Enter, Enter}, {0xE8, 0x88, 0xEC, 0x32}},
      {"owner", &structures, 2, 27, {Space, Enter}, {0x00}},
      {"prerequisites", &units, 3, 12, {Space, Enter}, {0x01, 0x00, 0x00, 0x00}},
      {"sidebar command", &units, 3, 18, {Home, Enter}, {0}},
      {"movement type", &units, 3, 31, {Home, Enter}, {0}},
      {"weapon type", &units, 3, 44, {Home, Enter}, {255}},
      {"build grid", &structures, 2, 32, {End, Enter}, {6}},
      {"construction option", &structures, 2, 50, {Home, Enter}, {255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Table& table = *c.table;
    const int32_t section = &table == &units ? 0 : 1;
    DemoTarget image;
    // Owner and prerequisites start from known bits, so Space on their
    // first line writes a known value.
    if (c.slot == 27) image.setByte(fieldOffset(table, c.record, c.slot), 0x01);
    if (c.slot == 12) image.setBytes(fieldOffset(table, c.record, c.slot), {0, 0, 0, 0});
    MemoryFile file(image.bytes());
    MemoryFileOpener opener(file);
    ProgramSession session;
    ASSERT_EQ(session.run({selectField({section, c.record, c.slot}), Enter, c.keys, Esc}, opener), exitDone)
        << session.readableScreen();
    std::map<int64_t, uint8_t> written;
    for (const MemoryFile::Call& call : file.calls()) {
      if (call.op != MemoryFile::Op::write) continue;
      for (size_t i = 0; i < call.written.size(); ++i) written[call.offset + static_cast<int64_t>(i)] = call.written[i];
    }
    std::map<int64_t, uint8_t> expected;
    const int32_t at = fieldOffset(table, c.record, c.slot);
    for (size_t i = 0; i < c.written.size(); ++i) expected[at + static_cast<int64_t>(i)] = c.written[i];
    EXPECT_EQ(written, expected);
  }
}

// One row inside the edit panel's frame, columns 16 to 65.
// The edit panel names the type of the field and shows its two help lines
// under each other from column 29, each 35 characters wide; a number type
// has none on the second row, where the old value stands instead.
TEST(FieldCatalog, EditPanelShowsTheTwoHelpLinesOfEveryType) {
  struct Case {
    const char* type;
    const Table* table;
    int32_t slot;               // of record 0, a field of that type
    std::string first, second;  // "" for the old value's row
  };
  const Case cases[] = {
      {"single byte", &units, 13, "Single byte (0,255)", ""},
      {"double byte", &units, 6, "Double byte (-32768,32767)", ""},
      {"reference", &units, 3, "Reference to 0-terminated string.", "Give decimal offset in \"DUNE2.EXE\"."},
      {"ownership", &units, 23, "Ownership. Press space to select or", "deselect a side."},
      {"sidebar command", &units, 15, "Sidebar command. Select one from", "the list."},
      {"movement type", &units, 31, "Movement type.  Select one from the", "list."},
      {"weapon type", &units, 44, "Weapon type. Select one from the", "list."},
      {"build grid", &structures, 32, "Build grid. Select a build grid", "from the list."},
      {"construction option", &structures, 43, "Construction option. Select one", "unit from the list."},
      {"prerequisites", &structures, 12, "Prerquisite structures. Press space", "to select or deselect a structure."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const Table& table = *c.table;
    DemoTarget image;
    // Number fields show their old value on the second row.
    if (c.slot == 13) image.setByte(fieldOffset(table, 0, c.slot), 77);
    if (c.slot == 6) image.setBytes(fieldOffset(table, 0, c.slot), {0xFE, 0xFF});
    ProgramSession session(image);
    ASSERT_EQ(session.run({selectField({&table == &units ? 0 : 1, 0, c.slot}), Enter}), ProgramSession::keysRanOut);
    EXPECT_EQ(session.readableCells(7, 15, 66),
              panelRow("Option    : " + padded(table.fields[static_cast<size_t>(c.slot)].name, 20)));
    EXPECT_EQ(session.readableCells(8, 15, 66), panelRow("Data type : " + padded(c.first, 35)));
    const std::string second = c.second.empty() ? "Old value : " + std::string(c.slot == 13 ? "77" : "-2")
                                                : std::string(12, ' ') + padded(c.second, 35);
    EXPECT_EQ(session.readableCells(9, 15, 66), panelRow(second)) << session.readableScreen();
  }
}

}  // namespace
}  // namespace tabulith
