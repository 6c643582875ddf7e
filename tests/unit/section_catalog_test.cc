/*
 * Pins the byte layout that the section catalog gives the Units and Structures tables, and checks
 * the loader that reads record names through it. The catalog tests work on constant tables and
 * need no file: field widths add up to record offsets, record offsets and sizes to file offsets,
 * and the same tables give the list of reference fields. The loader test builds an in-memory
 * image, opens it, then loads both sections into one shared name array, Units first, because the
 * second load's expectations depend on what the first left behind.
 */
#include "schema/section_catalog.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "schema/reference.h"
#include "schema/section_loader.h"
#include "support/memory_demo.h"

namespace tabulith {
namespace {

TEST(SectionCatalogTest, FieldFileOffsets) {
  struct Case {
    int32_t section, record, field;
    int32_t offset;
  };
  // An offset is the table's start, plus the record number times the record size, plus the widths
  // of the fields before the one asked for. For unit 26, field 45 that is 195760 + 26 * 90 + 88 =
  // 198188. Record 254 shows that the record number is not clamped to the table: 195760 + 254 * 90
  // + 2 = 218622.
  const Case cases[] = {
      {unitsSection, 0, 0, 195760},
      {unitsSection, 0, 1, 195762},
      {unitsSection, 0, 21, 195805},  // "Unknown 022" begins at the odd record offset 45
      {unitsSection, 1, 0, 195850},
      {unitsSection, 26, 45, 198188},  // last field of the last unit: ends at 198189
      {unitsSection, 27, 1, 198192},   // past the table: the formula still applies
      {unitsSection, 254, 1, 218622},
      {structuresSection, 0, 0, 193930},
      {structuresSection, 0, 12, 193958},
      {structuresSection, 1, 0, 194026},
      {structuresSection, 18, 53, 195752},  // last field of the last structure: ends at 195753
      {structuresSection, 19, 0, 195754},   // six bytes short of the Units table
      {structuresSection, 254, 1, 218316},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldFileOffset({c.section, c.record, c.field}), c.offset)
        << "section " << c.section << " record " << c.record << " field " << c.field;
  }
}

TEST(SectionCatalogTest, SizesOfRecords) {
  EXPECT_EQ(recordSize(unitsSection), 90);
  EXPECT_EQ(recordSize(structuresSection), 96);
  // The count passed here is the section's number of fields, so the sum of all widths must equal
  // the record size: the last unit field starts at 88 and takes two bytes, giving 90.
  EXPECT_EQ(leadingFieldsSize(unitsSection, 46), 90);
  EXPECT_EQ(leadingFieldsSize(structuresSection, 54), 96);
  for (int32_t section : {unitsSection, structuresSection}) {
    EXPECT_EQ(leadingFieldsSize(section, 0), 0);
    // A negative count is taken as no fields at all.
    EXPECT_EQ(leadingFieldsSize(section, -5), 0);
    // The empty slots add nothing.
    EXPECT_EQ(leadingFieldsSize(section, catalogSlots), recordSize(section));
  }
}

TEST(SectionCatalogTest, SlotsUpToLastFieldAreFieldsWithTwentyCharacterNames) {
  for (int32_t section : {unitsSection, structuresSection}) {
    const SectionDef& def = sectionTable[section];
    for (int32_t slot = 0; slot < catalogSlots; ++slot) {
      const FieldDef& field = def.fields[slot];
      SCOPED_TRACE("section " + std::to_string(section) + " slot " + std::to_string(slot));
      if (slot < def.fieldCount) {
        // These two bounds rely on the order of the enumerators: a field type placed outside
        // singleByte to prerequisites fails here as soon as a catalog uses it.
        EXPECT_GE(field.type, FieldType::singleByte);
        EXPECT_LE(field.type, FieldType::prerequisites);
        // Fatal, unlike its neighbours: with an empty name the checks below would index characters
        // 0 and -1.
        ASSERT_GT(field.name.length(), 0);
        EXPECT_LE(field.name.length(), fieldNameWidth);
        EXPECT_NE(field.name[0], ' ');
        EXPECT_NE(field.name[field.name.length() - 1], ' ');
      } else {
        EXPECT_EQ(field.type, FieldType::emptySlot);
        EXPECT_TRUE(field.name.empty());
      }
    }
  }
}

// Spot checks spread over both catalogs: a slot left out, doubled or swapped
// moves the names, types or offsets of every later slot.
TEST(SectionCatalogTest, SlotsHoldTheirNamesTypesAndRecordOffsets) {
  struct Case {
    int32_t section, slot;
    const char* name;
    FieldType type;
    int32_t recordOffset;
  };
  // Slots count from 0, and the number inside an "Unknown" name is no guide to the slot: "Unknown
  // 021" is unit slot 20, but "Unknown 026" is structure slot 23. One-byte fields put later ones
  // on odd offsets, as unit slot 20 at 44 does to slot 21 at 45.
  const Case cases[] = {
      {unitsSection, 0, "Short name ID", FieldType::doubleByte, 0},
      {unitsSection, 1, "Name code ref.", FieldType::stringReference, 2},
      {unitsSection, 12, "Prerequisites", FieldType::prerequisites, 28},
      {unitsSection, 15, "Sidebar command #1", FieldType::sidebarCommand, 34},
      {unitsSection, 20, "Unknown 021", FieldType::singleByte, 44},
      {unitsSection, 21, "Unknown 022", FieldType::doubleByte, 45},
      {unitsSection, 23, "Owner", FieldType::ownership, 49},
      {unitsSection, 31, "Movement type", FieldType::movementType, 60},
      {unitsSection, 40, "Weapon rate of fire", FieldType::doubleByte, 78},
      {unitsSection, 44, "Weapon type", FieldType::weaponType, 86},
      {unitsSection, 45, "Unknown 046", FieldType::doubleByte, 88},
      {structuresSection, 3, "WSA file code ref.", FieldType::stringReference, 8},
      {structuresSection, 13, "Build order", FieldType::singleByte, 32},
      {structuresSection, 23, "Unknown 026", FieldType::singleByte, 42},
      {structuresSection, 24, "Structure ID", FieldType::doubleByte, 43},
      {structuresSection, 26, "Unknown 027", FieldType::doubleByte, 47},
      {structuresSection, 27, "Owner", FieldType::ownership, 49},
      {structuresSection, 28, "Is repair facility?", FieldType::doubleByte, 50},
      {structuresSection, 32, "Foundation size", FieldType::buildGrid, 58},
      {structuresSection, 37, "Unknown 040", FieldType::doubleByte, 66},
      {structuresSection, 43, "Constr. option #1", FieldType::constructionOption, 74},
      {structuresSection, 50, "Constr. option #8", FieldType::constructionOption, 88},
      {structuresSection, 53, "3rd upgrade techlvl", FieldType::doubleByte, 94},
  };
  for (const Case& c : cases) {
    const FieldDef& field = sectionTable[c.section].fields[c.slot];
    SCOPED_TRACE("section " + std::to_string(c.section) + " slot " + std::to_string(c.slot));
    EXPECT_EQ(field.name.str(), c.name);
    EXPECT_EQ(field.type, c.type);
    // Passing a slot as the count sums the widths of the slots before it, which is that slot's
    // offset in the record.
    EXPECT_EQ(leadingFieldsSize(c.section, c.slot), c.recordOffset);
  }
}

// Each record has two references, its name (slot 1) and its WSA file (slot
// 3), and the walk visits them table by table, record by record.
TEST(SectionCatalogTest, TheReferenceFieldsAreTheNameAndWsaOfEveryRecord) {
  std::vector<FieldAddress> expected;
  for (int32_t section = 0; section < sectionCount; ++section) {
    for (int32_t record = 0; record < sectionTable[section].recordCount; ++record) {
      expected.push_back({section, record, 1});
      expected.push_back({section, record, 3});
    }
  }
  // The expected list is built from the catalog's own record counts, so a wrong count would alter
  // both sides alike. The literal total, 2 * (27 + 19) = 92, catches that.
  ASSERT_EQ(expected.size(), size_t{2 * (27 + 19)});
  const std::span<const FieldAddress> found = referenceFieldAddresses();
  // A span has no equality operator, so its elements are copied into a vector. The comparison
  // covers order as well as content.
  EXPECT_EQ(std::vector<FieldAddress>(found.begin(), found.end()), expected);
}

// One name is shared by several slots, so a name alone does not identify a field. Slots 37 and 40
// interrupt the run and must not match.
TEST(SectionCatalogTest, SixBuildingGraphicsSlots) {
  const std::string name = "(building graphics)";
  std::vector<int32_t> slots;
  for (int32_t slot = 0; slot < catalogSlots; ++slot) {
    const FieldDef& field = sectionTable[structuresSection].fields[slot];
    if (field.name.str() == name) {
      slots.push_back(slot);
      EXPECT_EQ(field.type, FieldType::singleByte) << "slot " << slot;
    }
  }
  EXPECT_EQ(slots, (std::vector<int32_t>{35, 36, 38, 39, 41, 42}));
}

TEST(SectionLoaderTest, LoadsTheNamesOfTheSectionsRecords) {
  MemoryDemo image;
  // Both loops name one record more than the table has, unit 27 and structure 19, so a load that
  // ran one too far would show a name where an older entry should remain. The reference of
  // structure 19 still fits: it takes 195756 to 195759, right before the Units table.
  for (int32_t i = 0; i <= 27; ++i) image.nameRecord(unitsSection, i, "Unit " + std::to_string(i));
  for (int32_t i = 0; i <= 19; ++i) image.nameRecord(structuresSection, i, "Structure " + std::to_string(i));
  // Two references that lead to no name, each with its own placeholder: the null one loads as "<no
  // reference>", the bare base value as "<invalid ref>".
  image.demo.setFieldRef(unitsSection, 5, 1, nullReference);
  image.demo.setFieldRef(structuresSection, 2, 1, referenceBase);
  image.open();

  RecordNames entryNames;
  // A marker in every slot makes those a load leaves alone recognisable.
  entryNames.fill("stale");

  loadRecordNames(image.target, unitsSection, entryNames);
  for (int32_t i = 0; i <= 26; ++i) {
    EXPECT_EQ(entryNames[i].str(), i == 5 ? "<no reference>" : "Unit " + std::to_string(i)) << i;
  }
  for (int32_t i = 27; i < recordNameSlots; ++i) EXPECT_EQ(entryNames[i].str(), "stale") << i;

  // The array is deliberately not refilled: 19 structures overwrite slots 0 to 18 only.
  loadRecordNames(image.target, structuresSection, entryNames);
  for (int32_t i = 0; i <= 18; ++i) {
    EXPECT_EQ(entryNames[i].str(), i == 2 ? "<invalid ref>" : "Structure " + std::to_string(i)) << i;
  }
  // Slots past the last structure keep what the Units load left there.
  for (int32_t i = 19; i <= 26; ++i) EXPECT_EQ(entryNames[i].str(), "Unit " + std::to_string(i)) << i;
  for (int32_t i = 27; i < recordNameSlots; ++i) EXPECT_EQ(entryNames[i].str(), "stale") << i;
  // Loading names must only read, so the file has seen no write after both loads.
  EXPECT_EQ(image.file.writes(), 0);
}

}  // namespace
}  // namespace tabulith
