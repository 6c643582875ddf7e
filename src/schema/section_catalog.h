#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/text.h"
#include "schema/field_address.h"
#include "schema/field_types.h"

namespace tabulith {

// No field's name is longer: the width of the field list's name column.
inline constexpr int fieldNameWidth = 20;
inline constexpr int catalogSlots = 57;

// One slot of a record layout. Names and titles are stored as they read,
// without padding; the screen draws them on blank cells.
struct FieldDef {
  FieldType type = FieldType::emptySlot;
  Text name;
};

using FieldCatalog = std::array<FieldDef, catalogSlots>;

// One table of DUNE2.EXE: its title in the section list, how many records
// it has and where they start, and the layout of one record in storage
// order (slots from fieldCount on empty).
struct SectionDef {
  Text title;
  int32_t recordCount;
  int32_t baseOffset;
  int32_t fieldCount;
  FieldCatalog fields;
};

inline constexpr int32_t unitsSection = 0;
inline constexpr int32_t structuresSection = 1;
inline constexpr int32_t sectionCount = 2;

extern const std::array<SectionDef, sectionCount> sectionTable;

// Bytes taken by slots 0 to count - 1 of the section's own catalog.
int32_t leadingFieldsSize(int32_t section, int32_t count);
// The record size, the sum of all its fields.
int32_t recordSize(int32_t section);
// The file bytes both tables occupy: from the first byte of the lower one
// to just past the end of the higher one.
int32_t tablesBegin();
int32_t tablesEnd();
// Absolute file offset of a field of a record. Neither record nor field is
// checked against the table: the formula applies to any record number.
int32_t fieldFileOffset(FieldAddress address);
// Every reference field of both tables, section by section and record by
// record, worked out once.
std::span<const FieldAddress> referenceFieldAddresses();

}  // namespace tabulith
