#include "schema/section_loader.h"

#include "schema/field_values.h"
#include "target/reference.h"

namespace tabulith {

void loadSectionContents(TargetFile& target, int32_t section, FieldCatalog& activeFields, EntryNames& entryNames) {
  const SectionDef& def = sectionTable[section];
  activeFields = def.fields;
  auto joined = joinDisplayReads(target);
  for (int32_t i = 0; i <= def.lastEntry; ++i) entryNames[i] = fieldRefText(target, section, i, 1);
}

}  // namespace tabulith
