#include "schema/section_loader.h"

#include "schema/field_values.h"

namespace tabulith {

void loadSectionContents(TargetFile& target, int32_t section, FieldCatalog& activeFields, RecordNames& recordNames) {
  const SectionDef& def = sectionTable[section];
  activeFields = def.fields;
  auto joined = joinTableReads(target);
  for (int32_t i = 0; i < def.recordCount; ++i) recordNames[i] = fieldRefText(target, section, i, 1);
}

}  // namespace tabulith
