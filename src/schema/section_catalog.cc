/*
 * Describes the record layouts of the two game tables and turns a section, record and field number
 * into a file offset. The layouts are lists of slots in storage order; sectionTable joins each to
 * its start and record count, and leadingSizes holds the running byte totals derived from it. The
 * size and offset functions all rest on those totals, so changing the type of one slot can move
 * every later field and record of that table. The list of reference fields is built from the same
 * table on first use.
 */
#include "schema/section_catalog.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tabulith {

namespace {

using enum FieldType;

struct Slot {
  const char* name;
  FieldType type;
};

// Copies the listed slots to the front of a full-length catalog; the rest stay emptySlot, which
// filledSlots relies on. The catalogs are constexpr, so a list of more than catalogSlots entries
// fails to compile instead of writing past the array.
constexpr FieldCatalog catalog(std::initializer_list<Slot> slots) {
  FieldCatalog fields{};
  int i = 0;
  for (const Slot& slot : slots) {
    fields[i].type = slot.type;
    fields[i].name = Text(slot.name);
    ++i;
  }
  return fields;
}

// The position of a slot decides its file offset, so an unknown field has to stay listed. The
// numbers in the "Unknown" names count from 1 here: "Unknown 014" is slot 13.
constexpr FieldCatalog unitFields = catalog({
    {"Short name ID", doubleByte},
    {"Name code ref.", stringReference},
    {"Long name ID", doubleByte},
    {"WSA file code ref.", stringReference},
    {"Unknown 005", doubleByte},
    {"Unknown 006", doubleByte},
    {"Hit points", doubleByte},
    {"Unknown 008", doubleByte},
    {"Sidebar icon gfxID", doubleByte},
    {"Cost", doubleByte},
    {"Build Time", doubleByte},
    {"Tech level", doubleByte},
    {"Prerequisites", prerequisites},
    {"Unknown 014", singleByte},
    {"Upgrades needed", singleByte},
    {"Sidebar command #1", sidebarCommand},
    {"Sidebar command #2", sidebarCommand},
    {"Sidebar command #3", sidebarCommand},
    {"Sidebar command #4", sidebarCommand},
    {"Unknown 020", doubleByte},
    {"Unknown 021", singleByte},
    {"Unknown 022", doubleByte},
    {"Unknown 023", doubleByte},
    {"Owner", ownership},
    {"Unknown 025", doubleByte},
    {"Unknown 026", doubleByte},
    {"Unknown 027", singleByte},
    {"Unknown 028", singleByte},
    {"Unknown 029", singleByte},
    {"Unknown 030", singleByte},
    {"Sight", doubleByte},
    {"Movement type", movementType},
    {"Unknown 033", doubleByte},
    {"Speed", doubleByte},
    {"Unknown 035", doubleByte},
    {"Unit gfxID", doubleByte},
    {"Turret gfxID", doubleByte},
    {"Unknown 038", doubleByte},
    {"Unknown 039", doubleByte},
    {"Unknown 040", doubleByte},
    {"Weapon rate of fire", doubleByte},
    {"Weapon range", doubleByte},
    {"Weapon damage", doubleByte},
    {"Unknown 044", doubleByte},
    {"Weapon type", weaponType},
    {"Unknown 046", doubleByte},
});

// The numbers in the "Unknown" names run irregularly and six slots share the
// name "(building graphics)": that is how the table has always been labelled.
constexpr FieldCatalog structureFields = catalog({
    {"Short name ID", doubleByte},
    {"Name code ref.", stringReference},
    {"Long name ID", doubleByte},
    {"WSA file code ref.", stringReference},
    {"Unknown 005", doubleByte},
    {"Unknown 006", doubleByte},
    {"Hit points", doubleByte},
    {"Unknown 008", doubleByte},
    {"Sidebar icon gfxID", doubleByte},
    {"Cost", doubleByte},
    {"Build Time", doubleByte},
    {"Tech level", doubleByte},
    {"Prerequisites", prerequisites},
    {"Build order", singleByte},
    {"CY upgrades needed", singleByte},
    {"Unknown 018", singleByte},
    {"Unknown 019", singleByte},
    {"Unknown 020", singleByte},
    {"Unknown 021", singleByte},
    {"Unknown 022", singleByte},
    {"Unknown 023", singleByte},
    {"Unknown 024", singleByte},
    {"Unknown 025", singleByte},
    {"Unknown 026", singleByte},
    {"Structure ID", doubleByte},
    {"Weapon damage", doubleByte},
    {"Unknown 027", doubleByte},
    {"Owner", ownership},
    {"Is repair facility?", doubleByte},
    {"Units can enter?", doubleByte},
    {"Spice storage", doubleByte},
    {"Power consumed", doubleByte},
    {"Foundation size", buildGrid},
    {"Unknown 036", doubleByte},
    {"Unknown 037", doubleByte},
    {"(building graphics)", singleByte},
    {"(building graphics)", singleByte},
    {"Unknown 040", doubleByte},
    {"(building graphics)", singleByte},
    {"(building graphics)", singleByte},
    {"Unknown 043", doubleByte},
    {"(building graphics)", singleByte},
    {"(building graphics)", singleByte},
    {"Constr. option #1", constructionOption},
    {"Constr. option #2", constructionOption},
    {"Constr. option #3", constructionOption},
    {"Constr. option #4", constructionOption},
    {"Constr. option #5", constructionOption},
    {"Constr. option #6", constructionOption},
    {"Constr. option #7", constructionOption},
    {"Constr. option #8", constructionOption},
    {"1st upgrade techlvl", doubleByte},
    {"2nd upgrade techlvl", doubleByte},
    {"3rd upgrade techlvl", doubleByte},
});

// Gives the last filled slot's index plus one, so an empty slot between filled ones would still be
// counted. The result is 46 for Units and 54 for Structures.
constexpr int32_t filledSlots(const FieldCatalog& fields) {
  int32_t count = 0;
  for (int32_t i = 0; i < catalogSlots; ++i) {
    if (fields[i].type != emptySlot) count = i + 1;
  }
  return count;
}

}  // namespace

// The order must match unitsSection (0) and structuresSection (1), which index this array. It is
// not the file order: Structures lies lower.
const std::array<SectionDef, sectionCount> sectionTable = {{
    {Text("Units"), 27, 195760, filledSlots(unitFields), unitFields},
    {Text("Structures"), 19, 193930, filledSlots(structureFields), structureFields},
}};

namespace {

// leadingSizes[s][n]: the bytes of slots 0 to n - 1 of section s, worked out
// once from the catalogs, since every field access asks for it.
using LeadingSizes = std::array<std::array<int32_t, catalogSlots + 1>, 2>;

// Has to stay below sectionTable, which it reads: objects of one source file that are initialized
// at run time are set up in order of definition. Each entry adds one slot to the entry before it,
// so slots of 2, 4 and 2 bytes would give 0, 2, 6, 8.
const LeadingSizes leadingSizes = [] {
  LeadingSizes sizes{};
  for (size_t s = 0; s < sizes.size(); ++s) {
    for (int32_t i = 0; i < catalogSlots; ++i) {
      sizes[s][i + 1] = sizes[s][i] + fieldSize(sectionTable[s].fields[i].type);
    }
  }
  return sizes;
}();

}  // namespace

int32_t leadingFieldsSize(int32_t section, int32_t count) {
  if (count <= 0) return 0;
  // A count above catalogSlots gets the total of the whole catalog, the last entry of the row. The
  // section is not checked and must be 0 or 1.
  return leadingSizes[section][std::min(count, catalogSlots)];
}

int32_t recordSize(int32_t section) { return leadingFieldsSize(section, sectionTable[section].fieldCount); }

int32_t tablesBegin() { return std::min(sectionTable[0].baseOffset, sectionTable[1].baseOffset); }

int32_t tablesEnd() {
  int32_t end = 0;
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    // Takes the larger of both ends, so neither the order of the tables nor a gap between them
    // matters.
    end = std::max(end, def.baseOffset + def.recordCount * recordSize(section));
  }
  return end;
}

int32_t fieldFileOffset(FieldAddress address) {
  // The binding goes by position and so depends on FieldAddress declaring section, record and
  // field in this order. For record 2, field 1 of Units the sum is 195760, plus two record sizes,
  // plus the size of slot 0.
  const auto [section, record, field] = address;
  return sectionTable[section].baseOffset + record * recordSize(section) + leadingFieldsSize(section, field);
}

std::span<const FieldAddress> referenceFieldAddresses() {
  // The vector is filled on the first call and not changed afterwards, so the returned span stays
  // valid until the program exits. Both layouts have two reference slots, which makes (27 + 19) *
  // 2 = 92 addresses.
  static const std::vector<FieldAddress> fields = [] {
    std::vector<FieldAddress> found;
    for (int32_t section = 0; section < sectionCount; ++section) {
      const SectionDef& def = sectionTable[section];
      for (int32_t record = 0; record < def.recordCount; ++record) {
        for (int32_t field = 0; field < def.fieldCount; ++field) {
          if (def.fields[field].type == FieldType::stringReference) found.push_back({section, record, field});
        }
      }
    }
    return found;
  }();
  return fields;
}

}  // namespace tabulith
