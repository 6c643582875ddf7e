/*
 * Fills one section's record names through the reference in field 1, inside one joined-reads
 * window held until return.
 */
#include "schema/section_loader.h"

#include "schema/field_values.h"

namespace tabulith {

void loadRecordNames(TargetFile& target, int32_t section, RecordNames& recordNames) {
  const SectionDef& def = sectionTable[section];
  auto joined = joinDisplayReads(target);
  for (int32_t i = 0; i < def.recordCount; ++i) recordNames[i] = fieldRefText(target, {section, i, 1});
}

}  // namespace tabulith
