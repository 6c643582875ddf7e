#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "schema/field_types.h"
#include "schema/value_input.h"

namespace tabulith {

// A field's value read in full from its bytes, and written out in the form
// that parseFieldInput (value_input.h) takes back to the same bytes:
//
//   numbers          the number as the lists show it: "200", "-5"
//   references       the offset the reference leads to, "0" for the null
//                    reference; one the reference entry cannot store (it
//                    leads outside the file, or to offset 0 without being
//                    null) as "invalid OFFSET", which no entry takes and
//                    parseFieldInput keeps only where the field holds it
//   single choices   the name, or the number where the name picks another
//                    value (a unit named "3", two units named alike), where
//                    it starts with '-' (a command line would take it for
//                    an option), or where none stands for it
//   sets of flags    the set flags' names separated by commas, each by its
//                    number where its name cannot be given back by itself
//                    (it holds a comma, reads "none", starts with '-', or
//                    picks another flag), the bits no name stands for by
//                    their number; "none" for none
//
// Names are the lists' names as ValueChoices holds them.

enum class ValueKind : uint8_t { none, number, reference, choice, flags };

// A set flag of a set of flags.
struct FlagMember {
  int32_t bit = 0;
  bool named = false;   // the list has a name for the bit (it may be empty)
  std::string name;     // that name
  bool byName = false;  // the value form gives the flag by its name, else by its number
};

struct FieldValue {
  ValueKind kind = ValueKind::none;
  // number: the number; reference: the offset it leads to (0 for the null
  // reference); choice: the first byte.
  int64_t number = 0;
  bool nullReference = false;
  // reference: one the reference entry stores (null, or an offset it takes).
  bool storable = false;
  // choice: the list's name for it, when it has one, and whether the value
  // form gives it by that name.
  bool named = false;
  std::string name;
  bool byName = false;
  // flags: the set flags, bit 0 first.
  std::vector<FlagMember> members;
};

// The value of a field of `type` that holds `bytes` (as many as it has).
FieldValue readFieldValue(FieldType type, std::span<const uint8_t> bytes, const ValueChoices& choices);

// The value in the form parseFieldInput takes back.
std::string valueInputForm(const FieldValue& value);

// A set of flags for a reader: the names in full separated by ", ", a flag
// whose name is empty by its number, a bit no name stands for as "bit N";
// "(none)" for none.
std::string flagsText(const FieldValue& value);

}  // namespace tabulith
