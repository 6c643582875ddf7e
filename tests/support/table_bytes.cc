/*
 * Compares two file images byte by byte for the first difference that lies in neither table.
 */
#include "support/table_bytes.h"

#include <algorithm>

namespace tabulith {

namespace {

bool inTable(int64_t offset) {
  return (offset >= structuresTableStart && offset < structuresTableEnd) ||
         (offset >= unitsTableStart && offset < unitsTableEnd);
}

}  // namespace

int32_t firstChangeOutsideTables(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  const size_t common = std::min(before.size(), after.size());
  for (size_t i = 0; i < common; ++i) {
    if (before[i] != after[i] && !inTable(static_cast<int64_t>(i))) return static_cast<int32_t>(i);
  }
  // With no such byte found, the longer image first differs at `common`: sizes 10 and 12 give 10.
  return before.size() == after.size() ? -1 : static_cast<int32_t>(common);
}

}  // namespace tabulith
