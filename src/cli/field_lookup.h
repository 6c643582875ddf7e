#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/field_address.h"
#include "target/target_file.h"

namespace tabulith {

// Finding sections, records and fields by what a user types.

// The section named "units" or "structures" in any case; -1 for neither.
int32_t sectionNamed(std::string_view name);
// Why `name` names no section, with the name it may have meant.
std::string noSectionText(std::string_view name);

// The slots of the section's fields whose name is `name` in any case, the
// catalog's padding aside. Six structure fields share one name.
std::vector<int32_t> fieldsNamed(int32_t section, std::string_view name);

// SECTION RECORD FIELD as the get and set commands take them: the section's
// name; a record's index or name (as the record list shows it, any case, or
// a start that only one name has); a field's number or name (likewise). False
// with a message naming what was not found, or the candidates when a name
// fits several.
bool lookUpField(TargetFile& target, std::string_view section, std::string_view record, std::string_view field,
                 FieldAddress& address, std::string& error);

// SECTION RECORD FIELD as a command was given them.
struct FieldArguments {
  std::string section;
  std::string record;
  std::string field;
};

}  // namespace tabulith
