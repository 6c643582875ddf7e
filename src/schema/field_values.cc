/*
 * Reads field values from the target file, turns them into display text, and writes words and bit
 * sets back. formatFieldValue picks a reader by the type's display kind; names of units and
 * structures are found by following a reference stored in another record, so one shown value can
 * take several reads at scattered offsets. joinDisplayReads prepares for this by loading the
 * tables and then the texts their references point to, and its result is to be held while the
 * values are formatted. The bytes themselves are interpreted by the field codec.
 */
#include "schema/field_values.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "schema/game_file.h"
#include "schema/reference.h"
#include "schema/value_names.h"
#include "target/text_gathering.h"

namespace tabulith {

namespace {

// A stored number of 255 means no record; recordName tests for it before using the number as a
// record index.
constexpr int32_t noRecord = 255;
constexpr int valueWidth = 19;
// Room for every reference field of both tables.
constexpr size_t textReferenceSlots = 256;
// The gap between two texts that is cheaper read than skipped.
constexpr int32_t textGap = 4096;

// The value is a stored byte, so it cannot be negative and only the upper end needs a check: with
// 7 names, 7 already gives the invalid text.
Text nameOf(std::span<const Text> names, int32_t value) {
  return value < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(value)] : invalidTypeText;
}

Text recordName(TargetFile& target, int32_t section, int32_t number) {
  if (number == noRecord) return noneText;
  // Slot 1 of the record is read as the reference to its name, in both sections that use this.
  return fieldRefText(target, {section, number, 1});
}

// The value of `storage` held by the field's first `count` bytes (at most
// four), read in one call: the display reads every value it shows so, and
// with the layout known here the decoding is a few instructions.
template <FieldStorage storage>
StoredValue readValue(TargetFile& target, FieldAddress address, size_t count = storageBytes(storage)) {
  FieldBytes bytes{};
  target.readBytesAt(fieldFileOffset(address), bytes.data(), count);
  // The span ends at count, so a bit set shorter than four bytes is decoded from its own bytes and
  // the remaining flags stay clear.
  return decode(storage, std::span(bytes.data(), count));
}

// The file offsets of every reference field of both tables, worked out once.
struct ReferenceFields {
  std::array<int32_t, textReferenceSlots> offsets{};
  size_t count = 0;
};

ReferenceFields referenceFields() {
  ReferenceFields fields;
  for (const FieldAddress& address : referenceFieldAddresses()) {
    // Stops at the array's end instead of writing past it; a reference left out is merely not
    // gathered ahead of the display.
    if (fields.count == fields.offsets.size()) break;
    fields.offsets[fields.count++] = fieldFileOffset(address);
  }
  return fields;
}

}  // namespace

// The range runs from tablesBegin up to but not including tablesEnd, so the byte at file offset x
// is found at index x - tablesBegin.
std::vector<uint8_t> tableBytes(TargetFile& target) {
  std::vector<uint8_t> bytes(static_cast<size_t>(tablesEnd() - tablesBegin()));
  target.readBytesAt(tablesBegin(), bytes.data(), bytes.size());
  return bytes;
}

// Works in two stages, because the places of the texts are known only once the references in the
// tables have been read. The returned object belongs to the caller, which keeps it alive across
// the reads it is meant to serve.
TargetFile::JoinedReads joinDisplayReads(TargetFile& target) {
  TargetFile::JoinedReads joined = target.joinReads(tablesBegin(), static_cast<size_t>(tablesEnd() - tablesBegin()));
  if (!joined.opened()) return joined;
  // Every reference of both tables, taken from the window just filled.
  static const ReferenceFields fields = referenceFields();
  std::array<int32_t, textReferenceSlots> offsets;  // the first fields.count only
  const int32_t begin = tablesBegin();
  if (const uint8_t* tables = target.windowBytes(begin, static_cast<size_t>(tablesEnd() - begin))) {
    for (size_t i = 0; i < fields.count; ++i) {
      // Field offsets count from the start of the file but the pointer starts at the tables, hence
      // the subtraction: with tables at 1000, a field at 1040 is 40 bytes in.
      const std::span<const uint8_t> stored(tables + (fields.offsets[i] - begin), 4);
      offsets[i] = refToOffset(decode(FieldStorage::reference, stored).reference);
    }
  } else {
    // Without a view of the window's bytes, the same offsets come from one read per reference.
    for (size_t i = 0; i < fields.count; ++i) offsets[i] = refToOffset(readRefAt(target, fields.offsets[i]));
  }
  const size_t count = fields.count;
  // Only the filled part of offsets is passed, as the slots after it were never initialised. The
  // window's remaining room and span count limit what is gathered.
  const std::vector<FileSpan> spans = gatherTextSpans(std::span(offsets.data(), count), textLimit, target.windowRoom(),
                                                      static_cast<size_t>(target.windowSpansLeft()), textGap);
  for (const FileSpan& span : spans) {
    target.joinMoreReads(span.offset, span.length);
  }
  return joined;
}

// The catalog must be the one of address.section, since address.field indexes it to find the type
// that decides how the bytes are read.
Text formatFieldValue(TargetFile& target, const FieldCatalog& activeFields, FieldAddress address) {
  const FieldTypeInfo& type = fieldTypeInfo(activeFields[address.field].type);
  switch (type.display) {
    case ValueDisplay::unsignedByte:
      return intToText(readFieldByte(target, address));
    case ValueDisplay::signedWord:
      return intToText(readFieldWord(target, address));
    case ValueDisplay::referencedText:
      return fieldRefText(target, address);
    case ValueDisplay::houseInitials:
      return ownershipText(target, address);
    case ValueDisplay::name:
      return nameOf(type.names, readFieldByte(target, address));
    case ValueDisplay::unitName:
      return unitFieldText(target, address);
    case ValueDisplay::structurePrefixes:
      return prerequisitesText(target, type.size, address);
    case ValueDisplay::none:
      break;
  }
  return Text();
}

int32_t readFieldByte(TargetFile& target, FieldAddress address) {
  return readValue<FieldStorage::unsignedByte>(target, address).number;
}

int32_t readFieldWord(TargetFile& target, FieldAddress address) {
  return readValue<FieldStorage::signedWord>(target, address).number;
}

// Keeps the low 16 bits, low byte first: 300 is written as 44, 1 and -2 as 254, 255.
FileResult writeWordAt(TargetFile& target, int32_t offset, int32_t value) {
  StoredValue word;
  word.number = value;
  uint8_t bytes[2] = {};
  encode(FieldStorage::signedWord, word, bytes);
  return target.writeBytesAt(offset, bytes, 2);
}

int32_t fieldRefOffset(TargetFile& target, FieldAddress address) {
  return checkedRefOffset(target, readRefAt(target, fieldFileOffset(address)));
}

Text fieldRefText(TargetFile& target, FieldAddress address) {
  return refText(target, readRefAt(target, fieldFileOffset(address)));
}

Text fieldRefHex(TargetFile& target, FieldAddress address) {
  return refHex(readRefAt(target, fieldFileOffset(address)));
}

Text unitName(TargetFile& target, int32_t number) { return recordName(target, unitsSection, number); }

Text structureName(TargetFile& target, int32_t number) { return recordName(target, structuresSection, number); }

Text unitFieldText(TargetFile& target, FieldAddress address) {
  // The field's byte is a Units record number, so this reads the byte, then that record's name
  // reference, then the text.
  return unitName(target, readFieldByte(target, address));
}

BitFlags readBitfield(TargetFile& target, int32_t byteCount, FieldAddress address) {
  // A BitFlags holds four bytes.
  return readValue<FieldStorage::bitSet>(target, address, static_cast<size_t>(std::clamp(byteCount, 0, 4))).flags;
}

// Replaces all the field's bytes, so the caller passes the complete set of flags, not just the
// changed one. Flags beyond the byte count are dropped: with one byte, flag 9 is not stored.
FileResult writeBitfield(TargetFile& target, int32_t byteCount, BitFlags flags, FieldAddress address) {
  FieldBytes bytes{};
  const auto count = static_cast<size_t>(std::clamp(byteCount, 0, 4));  // a BitFlags holds four bytes
  StoredValue value;
  value.flags = flags;
  encode(FieldStorage::bitSet, value, std::span(bytes.data(), count));
  return target.writeBytesAt(fieldFileOffset(address), bytes.data(), count);
}

Text ownershipText(TargetFile& target, FieldAddress address) {
  const FieldTypeInfo& type = fieldTypeInfo(FieldType::ownership);
  BitFlags flags = readBitfield(target, type.size, address);
  Text text;
  // Bits past the flag count have no name and are left out of the text.
  for (int h = 0; h < type.flagCount; ++h) {
    if (!flags.test(static_cast<size_t>(h))) continue;
    text += type.names[static_cast<size_t>(h)].prefix(2);
    text.append(',');
  }
  // Tested before the last comma is removed, as with no flag set there is no comma to remove.
  if (text.empty()) return noFlagsText;
  text.dropLast();
  return text;
}

Text prerequisitesFullText(TargetFile& target, int32_t byteCount, FieldAddress address) {
  BitFlags flags = readBitfield(target, byteCount, address);
  Text text;
  for (int s = 0; s < fieldTypeInfo(FieldType::prerequisites).flagCount; ++s) {
    if (!flags.test(static_cast<size_t>(s))) continue;
    // The flag's number is also the Structures record number, so each set flag costs a name lookup
    // in the file.
    text += structureName(target, s).prefix(3);
    text.append(',');
  }
  text.dropLast();
  // Empty also when every named structure has an empty name.
  return text.empty() ? noFlagsText : text;
}

Text prerequisitesText(TargetFile& target, int32_t byteCount, FieldAddress address) {
  Text text = prerequisitesFullText(target, byteCount, address);
  // Five three-letter names with their commas take 19 characters and fit; six take 23, so the
  // first 16, four names each with its comma, are kept and the dots bring the text back to 19.
  if (text.length() > valueWidth) text = text.prefix(16) + "...";
  return text;
}

}  // namespace tabulith
