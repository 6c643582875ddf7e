#pragma once

#include <compare>
#include <cstdint>

namespace tabulith {

// Where a value lives: a field (a slot of the section's catalog) of one
// record of one of the two tables.
struct FieldAddress {
  int32_t section = 0;
  int32_t record = 0;
  int32_t field = 0;

  friend auto operator<=>(const FieldAddress&, const FieldAddress&) = default;
};

}  // namespace tabulith
