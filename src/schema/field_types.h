#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/text.h"

namespace tabulith {

// The type of a field, by the code the catalogs give it.
enum class FieldType : int32_t {
  emptySlot = -1,
  singleByte = 1,
  doubleByte = 2,
  stringReference = 3,
  ownership = 4,
  sidebarCommand = 5,
  movementType = 6,
  weaponType = 7,
  buildGrid = 8,
  constructionOption = 9,
  prerequisites = 10,
};

// How a field's bytes hold its value. field_codec.h reads and writes each
// layout, for the editors, the command line and the check alike.
enum class FieldStorage : uint8_t {
  none,          // an empty slot: no bytes
  unsignedByte,  // one byte, 0 to 255
  signedWord,    // two bytes, low byte first, two's complement: -32768 to 32767
  reference,     // four bytes, the least significant first
  bitSet,        // flag n is bit n % 8 of byte n / 8, over the field's bytes
  choice,        // the first byte, 0 to 255, picks from a list; the bytes after it are not the value's
};

// How a field's value reads in the field list.
enum class ValueDisplay : uint8_t {
  none,               // an empty slot: nothing
  unsignedByte,       // the first byte, 0 to 255
  signedWord,         // two bytes, little-endian, -32768 to 32767
  referencedText,     // the text the stored reference points to
  houseInitials,      // "Ha,Or": the first two letters of each house whose bit is set
  name,               // the name the first byte picks from the type's names, or "<Invalid type>"
  unitName,           // the name of the Units record the first byte numbers, "None" for 255
  structurePrefixes,  // the first three letters of each required structure, cut with "..."
};

// What opens when a field is picked in the field list.
enum class FieldEditor : uint8_t {
  none,
  numberEntry,     // a decimal number typed and confirmed with Enter, checked against the range
  referenceEntry,  // a file offset typed, previewed as a reference and confirmed
  flagList,        // a list of flags, each toggled with Space and written at once
  nameList,        // the type's names, the stored one under the cursor; one is picked
  unitList,        // "None" and the Units records, the stored one under the cursor; one is picked
};

// The editors that are lists of lines built from the file.
constexpr bool isListEditor(FieldEditor editor) {
  return editor == FieldEditor::flagList || editor == FieldEditor::nameList || editor == FieldEditor::unitList;
}

// The numbers a field takes: minimum to maximum, both included.
struct NumberRange {
  int32_t minimum = 0;
  int32_t maximum = 0;
};

// Where a number lies against a range.
enum class RangeCheck : uint8_t { inside, above, below };

constexpr RangeCheck checkRange(int64_t number, NumberRange range) {
  if (number > range.maximum) return RangeCheck::above;
  if (number < range.minimum) return RangeCheck::below;
  return RangeCheck::inside;
}

// What the editor and the command line say of a number outside its range.
inline constexpr Text tooLargeMessage = "Value too large!";
inline constexpr Text tooSmallMessage = "Value too small!";

// The edit panel shows each type's help as two lines of this many characters.
inline constexpr int typeHelpWidth = 35;

// Two help lines, each exactly typeHelpWidth characters; a second line of
// blanks counts as none.
struct TypeHelpLines {
  Text first;
  Text second;

  bool hasSecondLine() const { return !(second == Text().paddedTo(typeHelpWidth)); }
};

// Everything that one field type decides: its name, how many bytes it takes
// in a record and how they hold its value, how its value reads, which editor
// changes it, what the editor accepts and the help the edit panel shows.
struct FieldTypeInfo {
  // As the command line prints it: "SingleByte", "DoubleByte", ...; empty
  // for an empty slot.
  std::string_view name;
  int32_t size = 0;
  FieldStorage storage = FieldStorage::none;
  ValueDisplay display = ValueDisplay::none;
  FieldEditor editor = FieldEditor::none;
  // numberEntry: what may be typed.
  NumberRange range;
  // name: the names the first byte picks from; houseInitials: one per flag.
  std::span<const Text> names;
  // flagList: the flags the list offers, bit 0 first.
  int32_t flagCount = 0;
  TypeHelpLines help;
};

// The facts of a type; a code outside 1 to 10 (an empty slot) gets the
// facts of nothing: no name, size 0, no display, no editor, blank help.
const FieldTypeInfo& fieldTypeInfo(FieldType type);
// fieldTypeInfo(type).size.
int32_t fieldSize(FieldType type);

// What the reference editor accepts for a file of `fileSize` bytes: 0 (the
// null reference) up to the last byte of the file, and no further than a
// reference can point.
NumberRange referenceEntryRange(int32_t fileSize);

}  // namespace tabulith
