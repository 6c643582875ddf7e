#include "schema/field_types.h"

#include <algorithm>
#include <array>

#include "schema/reference.h"
#include "schema/value_names.h"

namespace tabulith {

namespace {

constexpr TypeHelpLines help(const char* first, const char* second) {
  return {Text(first).paddedTo(typeHelpWidth), Text(second).paddedTo(typeHelpWidth)};
}

// A single byte takes -128 to 255: its value shows unsigned, so pressing
// Enter on a shown 200 must store 200 again, while -56 still stores the same
// byte the way it always has.
constexpr NumberRange singleByteRange{-128, 255};
constexpr NumberRange doubleByteRange{-32768, 32767};

// The Prerequisites list offers a flag for each of the 19 Structures records.
constexpr int32_t structureFlagCount = 19;

constexpr FieldTypeInfo emptySlot{"", 0, FieldStorage::none, ValueDisplay::none, FieldEditor::none, {},
                                  {}, 0, help("", "")};

// Indexed by type code minus 1: name, size, storage, display, editor, range, names, flags, help.
// clang-format off
constexpr std::array<FieldTypeInfo, 10> fieldTypes = {{
    {"SingleByte", 1, FieldStorage::unsignedByte,
     ValueDisplay::unsignedByte, FieldEditor::numberEntry, singleByteRange, {}, 0,
     help("Single byte (0,255)", "")},
    {"DoubleByte", 2, FieldStorage::signedWord,
     ValueDisplay::signedWord, FieldEditor::numberEntry, doubleByteRange, {}, 0,
     help("Double byte (-32768,32767)", "")},
    {"StringReference", 4, FieldStorage::reference,
     ValueDisplay::referencedText, FieldEditor::referenceEntry, {}, {}, 0,
     help("Reference to 0-terminated string.", "Give decimal offset in \"DUNE2.EXE\".")},
    {"Ownership", 1, FieldStorage::bitSet,
     ValueDisplay::houseInitials, FieldEditor::flagList, {}, houseNames, static_cast<int32_t>(houseNames.size()),
     help("Ownership. Press space to select or", "deselect a side.")},
    {"SidebarCommand", 2, FieldStorage::choice,
     ValueDisplay::name, FieldEditor::nameList, {}, sidebarCommandNames, 0,
     help("Sidebar command. Select one from", "the list.")},
    {"MovementType", 2, FieldStorage::choice,
     ValueDisplay::name, FieldEditor::nameList, {}, movementTypeNames, 0,
     help("Movement type.  Select one from the", "list.")},
    {"WeaponType", 2, FieldStorage::choice,
     ValueDisplay::unitName, FieldEditor::unitList, {}, {}, 0,
     help("Weapon type. Select one from the", "list.")},
    {"BuildGrid", 2, FieldStorage::choice,
     ValueDisplay::name, FieldEditor::nameList, {}, buildGridNames, 0,
     help("Build grid. Select a build grid", "from the list.")},
    {"ConstructionOption", 2, FieldStorage::choice,
     ValueDisplay::unitName, FieldEditor::unitList, {}, {}, 0,
     help("Construction option. Select one", "unit from the list.")},
    {"Prerequisites", 4, FieldStorage::bitSet,
     ValueDisplay::structurePrefixes, FieldEditor::flagList, {}, {}, structureFlagCount,
     help("Prerquisite structures. Press space", "to select or deselect a structure.")},
}};
// clang-format on

}  // namespace

const FieldTypeInfo& fieldTypeInfo(FieldType type) {
  if (type < FieldType::singleByte || type > FieldType::prerequisites) return emptySlot;
  return fieldTypes[static_cast<size_t>(static_cast<int32_t>(type) - static_cast<int32_t>(FieldType::singleByte))];
}

int32_t fieldSize(FieldType type) { return fieldTypeInfo(type).size; }

NumberRange referenceEntryRange(int32_t fileSize) { return {0, std::min(fileSize - 1, maxReferenceOffset)}; }

}  // namespace tabulith
