#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "schema/field_codec.h"
#include "schema/section_catalog.h"
#include "target/target_file.h"

namespace tabulith {

// The bytes of both tables, from the first byte of the lower one on, in
// one read.
std::vector<uint8_t> tableBytes(TargetFile& target);

// Joins the reads of one display into at most three: the two tables in one
// read (field values, the references of records), then the texts that every
// reference in them points to (record names, unit and structure names, the
// text fields), gathered into the fewest reads that cover them. Inside a
// window that is already open it reads nothing.
[[nodiscard]] TargetFile::JoinedReads joinDisplayReads(TargetFile& target);

// The display text of one field of one record, as the field's type in
// `activeFields` (the catalog of the loaded section) shows it. Never over 19
// characters.
Text formatFieldValue(TargetFile& target, const FieldCatalog& activeFields, FieldAddress address);

// The field's first byte, 0 to 255.
int32_t readFieldByte(TargetFile& target, FieldAddress address);
// The field's first two bytes as a signed little-endian word.
int32_t readFieldWord(TargetFile& target, FieldAddress address);
// The low 16 bits of `value`, two's complement, low byte first.
[[nodiscard]] FileResult writeWordAt(TargetFile& target, int32_t offset, int32_t value);

// checkedRefOffset, refText and refHex of the reference stored in a field.
int32_t fieldRefOffset(TargetFile& target, FieldAddress address);
Text fieldRefText(TargetFile& target, FieldAddress address);
Text fieldRefHex(TargetFile& target, FieldAddress address);

// The name of a Units or Structures record, or "None" for 255. Numbers past
// the table read wherever that record's name reference would lie.
Text unitName(TargetFile& target, int32_t number);
Text structureName(TargetFile& target, int32_t number);
Text unitFieldText(TargetFile& target, FieldAddress address);

// The field's first `byteCount` bytes (at most four) as a bit set.
BitFlags readBitfield(TargetFile& target, int32_t byteCount, FieldAddress address);
// Writes the field's first `byteCount` bytes, changed or not, in one write.
[[nodiscard]] FileResult writeBitfield(TargetFile& target, int32_t byteCount, BitFlags flags, FieldAddress address);

// "Ha,Or" style initials of the owning houses, or "(none)".
Text ownershipText(TargetFile& target, FieldAddress address);
// Three-letter prefixes of the required structures, shortened to 19
// characters with "...", or "(none)".
Text prerequisitesText(TargetFile& target, int32_t byteCount, FieldAddress address);
// The same never shortened: every required structure's prefix.
Text prerequisitesFullText(TargetFile& target, int32_t byteCount, FieldAddress address);

}  // namespace tabulith
