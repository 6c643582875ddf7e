/*
 * Turns a field type's code into its printed name by way of a fixed table.
 */
#include "schema/field_type_names.h"

#include <array>

#include "schema/section_catalog.h"

namespace tabulith {

namespace {

// Indexed by the type's code.
constexpr std::array<std::string_view, 11> typeNames = {
    "",           "SingleByte",   "DoubleByte", "StringReference",    "Ownership",     "SidebarCommand",
    "MovementType", "WeaponType", "BuildGrid",  "ConstructionOption", "Prerequisites",
};

}  // namespace

std::string_view fieldTypeName(int32_t type) {
  // Tested before the cast: -1 would become a huge index, and 11 lies just past the table.
  if (type < SingleByte || type > Prerequisites) return {};
  return typeNames[static_cast<size_t>(type)];
}

}  // namespace tabulith
