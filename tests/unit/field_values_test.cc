/*
 * Checks how the bytes of a record's field become display text, how record names are looked up,
 * and how sets of flags are read and written back. Each test edits an in-memory image through
 * image_, calls open(), and then works on target_, while file_ shows the raw bytes and the calls
 * that reached the file. Formatting must leave the file unwritten, and a bitfield write must reach
 * it as one synced write.
 */
#include "schema/field_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "support/memory_demo.h"

namespace tabulith {
namespace {

// One demo image in memory; each test changes a few fields, then opens it.
class FieldValuesTest : public ::testing::Test {
 protected:
  // Formats with the section's own catalog from sectionTable. A test that needs other field types
  // calls formatFieldValue itself with an altered catalog.
  Text format(int32_t section, int32_t record, int32_t field) {
    return formatFieldValue(target_, sectionTable[section].fields, {section, record, field});
  }

  // Must stay declared before the two references below: members are initialized in declaration
  // order, and both bind to parts of this object.
  MemoryDemo image_;
  MemoryFile& file_ = image_.file;
  TargetFile& target_ = image_.target;
};

// File-order bytes of a reference.
std::vector<uint8_t> stored(Reference ref) { return {ref.b[3], ref.b[2], ref.b[1], ref.b[0]}; }

// Field slots used below, by section.
constexpr int32_t unitHitPoints = 6, unitPrerequisites = 12, unitUnknown014 = 13, unitSidebar1 = 15,
                  unitUnknown022 = 21, unitOwner = 23, unitMovement = 31, unitWeapon = 44, unitWsaRef = 3;
// Slots count within one section: prerequisites have slot 12 in both, but the owner is 23 for
// units and 27 for structures.
constexpr int32_t structureOwner = 27, structureFoundation = 32, structureOption1 = 43, structurePrerequisites = 12;

TEST_F(FieldValuesTest, FormatFieldValueByType) {
  // Unit 0 needs a known name because a weapon or option value of 0 is shown as the name of that
  // unit.
  image_.nameRecord(unitsSection, 0, "Carryall");
  // Record 27 lies past the Units table; its name reference would be at 198192.
  ASSERT_EQ(fieldFileOffset({unitsSection, 27, 1}), 198192);
  // Gives the weapon row with value 27 a name to find: the look-up follows the index past the last
  // unit instead of refusing it.
  image_.nameRecord(unitsSection, 27, "Past the table");
  const int32_t wsa = image_.addText("QUAD.WSA");
  // 22 characters long, of which the expected text keeps the first 18, ending in "twenty-t".
  const int32_t longText = image_.addText("A name of twenty-two c");

  struct Case {
    int32_t section, record, field;
    std::vector<uint8_t> bytes;  // file order, from the field's first byte
    std::string expected;
  };
  // Numbers are stored low byte first, so 0x2C, 0x01 is 0x012C = 300. Types with a fixed list are
  // tried at their last value and one beyond: 0x0D and 0x0E for the sidebar, 5 and 6 for movement,
  // 6 and 7 for the foundation. Some rows put noise in the second byte, since the first alone
  // selects the text. Owner 0xA2 has bits 1, 5 and 7 set: the first two give At and Me, and bit 7
  // names nobody.
  const Case cases[] = {
      {unitsSection, 3, unitUnknown014, {0xFF}, "255"},
      {unitsSection, 3, unitUnknown014, {0x00}, "0"},
      {unitsSection, 3, unitHitPoints, {0x00, 0x80}, "-32768"},
      {unitsSection, 3, unitHitPoints, {0xFF, 0x7F}, "32767"},
      {unitsSection, 3, unitHitPoints, {0xFF, 0xFF}, "-1"},
      {unitsSection, 3, unitHitPoints, {0x2C, 0x01}, "300"},
      {unitsSection, 26, unitUnknown022, {0x2C, 0x01}, "300"},  // at an odd offset
      {unitsSection, 3, unitWsaRef, stored(offsetToRef(wsa)), "QUAD.WSA"},
      {unitsSection, 3, unitWsaRef, stored(offsetToRef(longText)), "A name of twenty-t"},
      {unitsSection, 3, unitWsaRef, {0, 0, 0, 0}, "<no reference>"},
      {unitsSection, 3, unitWsaRef, {0xFF, 0x84, 0xEC, 0x32}, "<invalid ref>"},
      {unitsSection, 3, unitOwner, {0x00}, "(none)"},
      {unitsSection, 3, unitOwner, {0x05}, "Ha,Or"},
      {unitsSection, 3, unitOwner, {0x3F}, "Ha,At,Or,Fr,Sa,Me"},
      {unitsSection, 3, unitOwner, {0xC0}, "(none)"},
      {unitsSection, 3, unitOwner, {0xA2}, "At,Me"},
      {structuresSection, 5, structureOwner, {0x18}, "Fr,Sa"},
      {unitsSection, 3, unitSidebar1, {0x00, 0x00}, "Attack"},
      {unitsSection, 3, unitSidebar1, {0x04, 0x00}, "Area Guard"},
      {unitsSection, 3, unitSidebar1, {0x0D, 0x00}, "Destruct"},
      {unitsSection, 3, unitSidebar1, {0x0D, 0xFF}, "Destruct"},
      {unitsSection, 3, unitSidebar1, {0x0E, 0x00}, "<Invalid type>"},
      {unitsSection, 3, unitSidebar1, {0xFF, 0x00}, "<Invalid type>"},
      {unitsSection, 3, unitMovement, {0x05, 0x07}, "Slither"},
      {unitsSection, 3, unitMovement, {0x06, 0x00}, "<Invalid type>"},
      {structuresSection, 5, structureFoundation, {0x00, 0x09}, "1x1"},
      {structuresSection, 5, structureFoundation, {0x06, 0x00}, "3x3"},
      {structuresSection, 5, structureFoundation, {0x07, 0x00}, "<Invalid type>"},
      {unitsSection, 3, unitWeapon, {0xFF, 0x00}, "None"},
      {unitsSection, 3, unitWeapon, {0xFF, 0x05}, "None"},
      {unitsSection, 3, unitWeapon, {0x00, 0xFF}, "Carryall"},
      {unitsSection, 3, unitWeapon, {27, 0x00}, "Past the table"},
      {structuresSection, 5, structureOption1, {0xFF, 0x00}, "None"},
      {structuresSection, 5, structureOption1, {0x00, 0x01}, "Carryall"},
      {unitsSection, 3, 50, {0x01, 0x02}, ""},  // an empty slot shows nothing
  };
  for (const Case& c : cases) {
    image_.setField(c.section, c.record, c.field, c.bytes);
    image_.open();
    EXPECT_EQ(format(c.section, c.record, c.field).str(), c.expected)
        << "section " << c.section << " record " << c.record << " field " << c.field;
    // Showing a value must never write to the file.
    EXPECT_EQ(file_.writes(), 0);
  }
}

// The same stored bytes give a different text for each type. As a signed word they would be -1; as
// a single byte only the first counts, giving 255; as ownership, bits 0 to 5 give the six names
// and bits 6 and 7 add nothing.
TEST_F(FieldValuesTest, TypeComesFromTheActiveCatalog) {
  image_.setField(unitsSection, 3, unitHitPoints, {0xFF, 0xFF});
  image_.open();
  FieldCatalog active = sectionTable[unitsSection].fields;
  active[unitHitPoints].type = FieldType::singleByte;
  EXPECT_EQ(formatFieldValue(target_, active, {unitsSection, 3, unitHitPoints}).str(), "255");
  active[unitHitPoints].type = FieldType::ownership;
  EXPECT_EQ(formatFieldValue(target_, active, {unitsSection, 3, unitHitPoints}).str(), "Ha,At,Or,Fr,Sa,Me");
}

TEST_F(FieldValuesTest, NothingIsCached) {
  image_.setField(unitsSection, 3, unitHitPoints, {0x2C, 0x01});
  image_.open();
  EXPECT_EQ(format(unitsSection, 3, unitHitPoints).str(), "300");
  // Changes the file's byte directly, without target_ or a new open(). The + 1 picks the high
  // byte, so 0x012C = 300 becomes 0x022C = 556.
  file_.bytes()[fieldFileOffset({unitsSection, 3, unitHitPoints}) + 1] = 0x02;
  EXPECT_EQ(format(unitsSection, 3, unitHitPoints).str(), "556");
}

// Index 255 gives None in both sections, so 254 is the highest index tried with a name. Its
// reference lies 227 records of 90 bytes past that of record 27: 198192 + 227 * 90 = 218622.
TEST_F(FieldValuesTest, RecordNames) {
  image_.nameRecord(unitsSection, 0, "Carryall");
  image_.nameRecord(unitsSection, 254, "Far out");  // lands at 218622, still inside the image
  image_.nameRecord(structuresSection, 6, "Wo");
  // Field 1 is the name reference; a null one shows a marker, not an empty text.
  image_.demo.setFieldRef(structuresSection, 7, 1, nullReference);
  image_.open();
  EXPECT_EQ(unitName(target_, 255).str(), "None");
  EXPECT_EQ(structureName(target_, 255).str(), "None");
  EXPECT_EQ(unitName(target_, 0).str(), "Carryall");
  EXPECT_EQ(unitName(target_, 254).str(), "Far out");
  EXPECT_EQ(structureName(target_, 6).str(), "Wo");
  EXPECT_EQ(structureName(target_, 7).str(), "<no reference>");
}

// Bit n stands for structure n, which adds the first three characters of its name, with commas
// between. Up to 19 characters are shown whole; a longer text keeps its first 16 and gets "...",
// which makes 19 again. "(none)" appears when the joined text is empty, even if a bit is set.
TEST_F(FieldValuesTest, PrerequisitesText) {
  const char* names[] = {"Concrete", "Wall", "Windtrap", "Refinery",      "Outpost",      "Barracks", "Wo",
                         nullptr,    "",     "Palace",   "Starport",      "Silo",         "Radar",    "Turret",
                         "Hi-Tech",  "IX",   "Repair",   "Light Factory", "Heavy Factory"};
  // A nullptr entry means a null name reference, while "" is a real but empty name. The two show
  // differently: bit 7 gives "<no", the start of "<no reference>", and bit 8 gives no characters
  // of its own.
  for (int32_t s = 0; s < 19; ++s) {
    if (names[s] == nullptr) {
      image_.demo.setFieldRef(structuresSection, s, 1, nullReference);
    } else {
      image_.nameRecord(structuresSection, s, names[s]);
    }
  }

  struct Case {
    uint32_t bits;
    std::string expected;
  };
  const Case cases[] = {
      {0x00000000, "(none)"},
      {0xFFF80000, "(none)"},  // only bits that name no structure
      {0x00000001, "Con"},
      {0x0000001F, "Con,Wal,Win,Ref,Out"},  // 19 characters: shown whole
      {0x0000003F, "Con,Wal,Win,Ref,..."},  // 23 characters: shortened
      {0x0000011F, "Con,Wal,Win,Ref,..."},  // 20 characters (an empty name adds only its ","): shortened
      {0x0000004F, "Con,Wal,Win,Ref,Wo"},   // a name shorter than three characters
      {0x00000080, "<no"},                  // a null name reference
      {0x00000100, "(none)"},               // only a structure with an empty name
      {0x00000101, "Con,"},
      {0x00040040, "Wo,Hea"},  // bit 18, the last structure
      {0xFFFC0000, "Hea"},
      {0x0007FFFF, "Con,Wal,Win,Ref,..."},
  };
  for (const Case& c : cases) {
    // Splits the bits low byte first, as the file stores them: 0x00040040 becomes 0x40, 0x00,
    // 0x04, 0x00.
    const std::vector<uint8_t> bytes = {static_cast<uint8_t>(c.bits), static_cast<uint8_t>(c.bits >> 8),
                                        static_cast<uint8_t>(c.bits >> 16), static_cast<uint8_t>(c.bits >> 24)};
    image_.setField(unitsSection, 3, unitPrerequisites, bytes);
    image_.setField(structuresSection, 2, structurePrerequisites, bytes);
    image_.open();
    EXPECT_EQ(format(unitsSection, 3, unitPrerequisites).str(), c.expected) << std::hex << c.bits;
    EXPECT_EQ(format(structuresSection, 2, structurePrerequisites).str(), c.expected) << std::hex << c.bits;
  }

  // With one byte only the first eight structures count.
  image_.setField(unitsSection, 3, unitPrerequisites, {0x02, 0xFF, 0xFF, 0xFF});
  image_.open();
  EXPECT_EQ(prerequisitesText(target_, 1, {unitsSection, 3, unitPrerequisites}).str(), "Wal");
}

// The first byte holds flags 0 to 7, the next one 8 to 15, and so on. Flags beyond the bytes read
// come back clear.
TEST_F(FieldValuesTest, ReadBitfieldTakesOnlyItsBytes) {
  image_.setField(unitsSection, 3, unitPrerequisites, {0x01, 0x80, 0x00, 0xC0});
  image_.open();
  EXPECT_EQ(readBitfield(target_, 4, {unitsSection, 3, unitPrerequisites}), BitFlags(0xC0008001u));
  EXPECT_EQ(readBitfield(target_, 2, {unitsSection, 3, unitPrerequisites}), BitFlags(0x00008001u));
  EXPECT_EQ(readBitfield(target_, 1, {unitsSection, 3, unitPrerequisites}), BitFlags(0x00000001u));

  // Above, the single byte read had its top bit clear. Here it is set, so a sign extension would
  // show up as 0xFFFFFFFF.
  image_.setField(unitsSection, 3, unitPrerequisites, {0xFF, 0xFF, 0xFF, 0xFF});
  image_.open();
  EXPECT_EQ(readBitfield(target_, 1, {unitsSection, 3, unitPrerequisites}), BitFlags(0x000000FFu));
}

TEST_F(FieldValuesTest, WriteBitfieldWritesAllItsBytesInOneWrite) {
  const int32_t at = fieldFileOffset({unitsSection, 3, unitPrerequisites});
  struct Case {
    int32_t byteCount;
    uint32_t flags;
    std::vector<uint8_t> after;  // the four bytes from the field's first on
  };
  const Case cases[] = {
      {1, 0x80000201, {0x01, 0xAA, 0xAA, 0xAA}},  // flags 8 to 31 are not written
      {2, 0x80000201, {0x01, 0x02, 0xAA, 0xAA}},
      {4, 0xC0008001, {0x01, 0x80, 0x00, 0xC0}},
      {4, 0xAAAAAAAA, {0xAA, 0xAA, 0xAA, 0xAA}},  // unchanged bytes are written too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byteCount);
    // The filler is renewed for each case, so a byte that should stay untouched can be told from a
    // written one.
    image_.setField(unitsSection, 3, unitPrerequisites, {0xAA, 0xAA, 0xAA, 0xAA});
    image_.open();
    EXPECT_TRUE(writeBitfield(target_, c.byteCount, BitFlags(c.flags), {unitsSection, 3, unitPrerequisites}));
    EXPECT_EQ(image_.fieldBytes(unitsSection, 3, unitPrerequisites, 4), c.after);
    // The look-up of the file's name, then the field's bytes in one write,
    // made durable: a failure never leaves part of a set written.
    ASSERT_EQ(file_.writes(), 1);
    const std::vector<MemoryFile::Call>& calls = file_.calls();
    // Index of the first write; with no write it equals calls.size(), which the assertion below
    // rejects.
    const size_t w = static_cast<size_t>(
        std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.op == MemoryFile::Op::write; }) -
        calls.begin());
    // Stops the test before calls[w - 1] or calls[w + 1] could be read out of range.
    ASSERT_TRUE(w > 0 && w + 1 < calls.size());
    EXPECT_EQ(calls[w - 1].op, MemoryFile::Op::check);
    EXPECT_EQ(calls[w].offset, at);
    EXPECT_EQ(calls[w].count, static_cast<size_t>(c.byteCount));
    EXPECT_EQ(calls[w + 1].op, MemoryFile::Op::sync);
  }
}

// An edit reads the whole set, flips one flag and writes the set back, so bits without a name must
// survive. Owner 0xC1 becomes 0xC3 when bit 1 is set, then 0xC2 when bit 0 is cleared, with bits 6
// and 7 kept.
TEST_F(FieldValuesTest, TogglingOneFlagKeepsTheUnnamedBits) {
  image_.setField(unitsSection, 4, unitOwner, {0xC1});
  image_.setField(structuresSection, 3, structurePrerequisites, {0x04, 0x00, 0xF8, 0xFF});
  image_.open();

  BitFlags owners = readBitfield(target_, 1, {unitsSection, 4, unitOwner});
  owners.flip(1);
  EXPECT_TRUE(writeBitfield(target_, 1, owners, {unitsSection, 4, unitOwner}));
  EXPECT_EQ(image_.fieldBytes(unitsSection, 4, unitOwner, 1), std::vector<uint8_t>{0xC3});
  EXPECT_EQ(format(unitsSection, 4, unitOwner).str(), "Ha,At");
  owners = readBitfield(target_, 1, {unitsSection, 4, unitOwner});
  owners.flip(0);
  EXPECT_TRUE(writeBitfield(target_, 1, owners, {unitsSection, 4, unitOwner}));
  EXPECT_EQ(image_.fieldBytes(unitsSection, 4, unitOwner, 1), std::vector<uint8_t>{0xC2});

  // Sets bits 5 and 18 and clears bit 2, reading anew each time so that every step builds on the
  // last write. 0xFFF80004 ends as 0xFFFC0020, with bits 19 to 31 unchanged.
  for (int structure : {5, 18, 2}) {
    BitFlags required = readBitfield(target_, 4, {structuresSection, 3, structurePrerequisites});
    required.flip(static_cast<size_t>(structure));
    EXPECT_TRUE(writeBitfield(target_, 4, required, {structuresSection, 3, structurePrerequisites}));
  }
  EXPECT_EQ(image_.fieldBytes(structuresSection, 3, structurePrerequisites, 4),
            (std::vector<uint8_t>{0x20, 0x00, 0xFC, 0xFF}));
}

}  // namespace
}  // namespace tabulith
