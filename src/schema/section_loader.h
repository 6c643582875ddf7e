#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "schema/section_catalog.h"
#include "target/target_file.h"

namespace tabulith {

inline constexpr int recordNameSlots = 31;
using RecordNames = std::array<Text, recordNameSlots>;

// Makes `section` the loaded one: copies its catalog into `activeFields` and
// reads the name of each of its records (the text its "Name code ref."
// points to) into `recordNames`. Slots past the section's last record keep
// what they held.
void loadSectionContents(TargetFile& target, int32_t section, FieldCatalog& activeFields, RecordNames& recordNames);

}  // namespace tabulith
