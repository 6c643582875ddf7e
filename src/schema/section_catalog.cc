#include "schema/section_catalog.h"

#include <algorithm>
#include <initializer_list>

namespace tabulith {

namespace {

struct Slot {
  const char* name;
  FieldType type;
};

constexpr FieldCatalog catalog(std::initializer_list<Slot> slots) {
  FieldCatalog fields{};
  int i = 0;
  for (const Slot& slot : slots) {
    fields[i].type = slot.type;
    fields[i].name = Text(slot.name).paddedTo(fieldNameWidth);
    ++i;
  }
  return fields;
}

constexpr FieldCatalog unitFields = catalog({
    {"Short name ID", DoubleByte},
    {"Name code ref.", StringReference},
    {"Long name ID", DoubleByte},
    {"WSA file code ref.", StringReference},
    {"Unknown 005", DoubleByte},
    {"Unknown 006", DoubleByte},
    {"Hit points", DoubleByte},
    {"Unknown 008", DoubleByte},
    {"Sidebar icon gfxID", DoubleByte},
    {"Cost", DoubleByte},
    {"Build Time", DoubleByte},
    {"Tech level", DoubleByte},
    {"Prerequisites", Prerequisites},
    {"Unknown 014", SingleByte},
    {"Upgrades needed", SingleByte},
    {"Sidebar command #1", SidebarCommand},
    {"Sidebar command #2", SidebarCommand},
    {"Sidebar command #3", SidebarCommand},
    {"Sidebar command #4", SidebarCommand},
    {"Unknown 020", DoubleByte},
    {"Unknown 021", SingleByte},
    {"Unknown 022", DoubleByte},
    {"Unknown 023", DoubleByte},
    {"Owner", Ownership},
    {"Unknown 025", DoubleByte},
    {"Unknown 026", DoubleByte},
    {"Unknown 027", SingleByte},
    {"Unknown 028", SingleByte},
    {"Unknown 029", SingleByte},
    {"Unknown 030", SingleByte},
    {"Sight", DoubleByte},
    {"Movement type", MovementType},
    {"Unknown 033", DoubleByte},
    {"Speed", DoubleByte},
    {"Unknown 035", DoubleByte},
    {"Unit gfxID", DoubleByte},
    {"Turret gfxID", DoubleByte},
    {"Unknown 038", DoubleByte},
    {"Unknown 039", DoubleByte},
    {"Unknown 040", DoubleByte},
    {"Weapon rate of fire", DoubleByte},
    {"Weapon range", DoubleByte},
    {"Weapon damage", DoubleByte},
    {"Unknown 044", DoubleByte},
    {"Weapon type", WeaponType},
    {"Unknown 046", DoubleByte},
});

// The numbers in the "Unknown" names run irregularly and six slots share the
// name "(building graphics)": that is how the table has always been labelled.
constexpr FieldCatalog structureFields = catalog({
    {"Short name ID", DoubleByte},
    {"Name code ref.", StringReference},
    {"Long name ID", DoubleByte},
    {"WSA file code ref.", StringReference},
    {"Unknown 005", DoubleByte},
    {"Unknown 006", DoubleByte},
    {"Hit points", DoubleByte},
    {"Unknown 008", DoubleByte},
    {"Sidebar icon gfxID", DoubleByte},
    {"Cost", DoubleByte},
    {"Build Time", DoubleByte},
    {"Tech level", DoubleByte},
    {"Prerequisites", Prerequisites},
    {"Build order", SingleByte},
    {"CY upgrades needed", SingleByte},
    {"Unknown 018", SingleByte},
    {"Unknown 019", SingleByte},
    {"Unknown 020", SingleByte},
    {"Unknown 021", SingleByte},
    {"Unknown 022", SingleByte},
    {"Unknown 023", SingleByte},
    {"Unknown 024", SingleByte},
    {"Unknown 025", SingleByte},
    {"Unknown 026", SingleByte},
    {"Structure ID", DoubleByte},
    {"Weapon damage", DoubleByte},
    {"Unknown 027", DoubleByte},
    {"Owner", Ownership},
    {"Is repair facility?", DoubleByte},
    {"Units can enter?", DoubleByte},
    {"Spice storage", DoubleByte},
    {"Power consumed", DoubleByte},
    {"Foundation size", BuildGrid},
    {"Unknown 036", DoubleByte},
    {"Unknown 037", DoubleByte},
    {"(building graphics)", SingleByte},
    {"(building graphics)", SingleByte},
    {"Unknown 040", DoubleByte},
    {"(building graphics)", SingleByte},
    {"(building graphics)", SingleByte},
    {"Unknown 043", DoubleByte},
    {"(building graphics)", SingleByte},
    {"(building graphics)", SingleByte},
    {"Constr. option #1", ConstructionOption},
    {"Constr. option #2", ConstructionOption},
    {"Constr. option #3", ConstructionOption},
    {"Constr. option #4", ConstructionOption},
    {"Constr. option #5", ConstructionOption},
    {"Constr. option #6", ConstructionOption},
    {"Constr. option #7", ConstructionOption},
    {"Constr. option #8", ConstructionOption},
    {"1st upgrade techlvl", DoubleByte},
    {"2nd upgrade techlvl", DoubleByte},
    {"3rd upgrade techlvl", DoubleByte},
});

constexpr int32_t filledSlots(const FieldCatalog& fields) {
  int32_t count = 0;
  for (int32_t i = 0; i < catalogSlots; ++i) {
    if (fields[i].type != EmptySlot) count = i + 1;
  }
  return count;
}

}  // namespace

const std::array<SectionDef, sectionCount> sectionTable = {{
    {Text("Units").paddedTo(sectionTitleWidth), 27, 195760, filledSlots(unitFields), unitFields},
    {Text("Structures").paddedTo(sectionTitleWidth), 19, 193930, filledSlots(structureFields), structureFields},
}};

namespace {

// leadingSizes[s][n]: the bytes of slots 0 to n - 1 of section s, worked out
// once from the catalogs, since every field access asks for it.
using LeadingSizes = std::array<std::array<int32_t, catalogSlots + 1>, 2>;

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
  return leadingSizes[section][std::min(count, catalogSlots)];
}

int32_t recordSize(int32_t section) {
  return leadingFieldsSize(section, sectionTable[section].fieldCount);
}

int32_t tablesBegin() { return std::min(sectionTable[0].baseOffset, sectionTable[1].baseOffset); }

int32_t tablesEnd() {
  int32_t end = 0;
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    end = std::max(end, def.baseOffset + def.recordCount * recordSize(section));
  }
  return end;
}

int32_t fieldFileOffset(FieldAddress address) {
  const auto [section, record, field] = address;
  return sectionTable[section].baseOffset + record * recordSize(section) + leadingFieldsSize(section, field);
}

}  // namespace tabulith
