#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schema/field_types.h"

namespace tabulith {

// Turning a value given as text (a command-line argument, UTF-8) into the
// new bytes of one field, by what the type's editor (fieldTypeInfo) takes:
//
//   number entry     a decimal number in the type's range; a single byte
//                    stores the low 8 bits, a word 16 bits.
//   reference entry  a decimal file offset in the reference range; 0 is the
//                    null reference.
//   name list        a name of the type's list, or its number; only the
//                    field's first byte changes.
//   unit list        "None", a unit's record name, or its record number
//                    (255 is None); only the first byte changes.
//   flag list        a comma-separated list of houses or structures (names
//                    or numbers), or "none"; the bits that stand for no
//                    house or structure keep their value.
//
// The lists cannot pick a number that no name stands for, but the field may
// hold one: given as a number, the first byte's own value (a choice) or a
// bit the field has set (a flag list) is taken, and kept as it is. So is a
// reference the entry cannot store, given as "invalid OFFSET" (the form
// value_form.h gives it) where the field holds exactly that.
//
// Names match without regard to the case of ASCII letters, and a name may be
// shortened to any start that belongs to no other name of the list: "ha"
// is Harkonnen, "Area" is Area Guard. A name that equals one in full wins
// over longer names that start with it.

// What the typed text may name beyond the type table: the offsets a
// reference may take in this file (referenceEntryRange of its size), and
// the records' names as the unit and structure lists show them (UTF-8),
// indexed by record number.
struct ValueChoices {
  NumberRange referenceOffset;
  std::vector<std::string> unitNames;
  std::vector<std::string> structureNames;
};

enum class InputRefusal {
  none,
  notNumber,      // a number type, and the text is not a decimal number
  tooLarge,       // above the type's range
  tooSmall,       // below it
  notListed,      // `word` is no name or number of the type's list
  ambiguousName,  // `word` starts more than one name: `candidates`
};

// One name of a choice list and the value it stands for.
struct NamedValue {
  std::string name;
  int32_t value;
};

struct ValueInput {
  InputRefusal refusal = InputRefusal::none;
  std::string word;
  std::vector<NamedValue> candidates;
  // With no refusal: the field's new bytes in file order, as many as the
  // field has.
  std::array<uint8_t, 4> bytes{};
};

// The field's new bytes for `text`, from its current bytes `oldBytes` (as
// many as the field has), or the reason the text is refused.
ValueInput parseFieldInput(FieldType type, std::string_view text, std::span<const uint8_t> oldBytes,
                           const ValueChoices& choices);

// Whether `name` starts with `start`, and whether `a` and `b` are the same
// text, both without regard to the case of ASCII letters.
bool startsWithIgnoringCase(std::string_view name, std::string_view start);
bool equalIgnoringCase(std::string_view a, std::string_view b);

// The value that `word` names among `names` by the rules above: a listed
// number, a whole name, or the start of exactly one name. A refusal when it
// names none (notListed) or more than one (ambiguousName).
ValueInput findNamed(const std::vector<NamedValue>& names, std::string_view word, int32_t& value);

// The names that `type` offers, in list order (empty for the number and
// reference types): for flags the value is the flag's number.
std::vector<NamedValue> choiceNames(FieldType type, const ValueChoices& choices);

}  // namespace tabulith
