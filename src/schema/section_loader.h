#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "schema/section_catalog.h"
#include "target/target_file.h"

namespace tabulith {

inline constexpr int recordNameSlots = 31;
using RecordNames = std::array<Text, recordNameSlots>;

// Reads the name of each record of `section` (the text its "Name code ref."
// points to) into `recordNames`. Slots past the section's last record keep
// what they held.
void loadRecordNames(TargetFile& target, int32_t section, RecordNames& recordNames);

}  // namespace tabulith
