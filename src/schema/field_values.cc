#include "schema/field_values.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "schema/value_names.h"
#include "target/reference.h"
#include "target/text_gathering.h"

namespace tabulith {

namespace {

constexpr int32_t noRecord = 255;
constexpr int valueWidth = 19;
// Room for every reference field of both tables.
constexpr size_t textReferenceSlots = 256;
// The gap between two texts that is cheaper read than skipped.
constexpr int32_t textGap = 4096;

Text nameOf(std::span<const Text> names, int32_t value) {
  return value < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(value)] : invalidTypeText;
}

Text recordName(TargetFile& target, int32_t section, int32_t number) {
  if (number == noRecord) return noneText;
  return fieldRefText(target, section, number, 1);
}

// The file offsets of every reference field of both tables, worked out once.
struct ReferenceFields {
  std::array<int32_t, textReferenceSlots> offsets{};
  size_t count = 0;
};

ReferenceFields referenceFields() {
  ReferenceFields fields;
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount; ++record) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        if (def.fields[field].type != StringReference || fields.count == fields.offsets.size()) continue;
        fields.offsets[fields.count++] = fieldFileOffset(section, record, field);
      }
    }
  }
  return fields;
}

}  // namespace

TargetFile::JoinedReads joinDisplayReads(TargetFile& target) {
  TargetFile::JoinedReads joined =
      target.joinReads(tablesBegin(), static_cast<size_t>(tablesEnd() - tablesBegin()));
  if (!joined.opened()) return joined;
  // Every reference of both tables, read from the window just filled.
  static const ReferenceFields fields = referenceFields();
  std::array<int32_t, textReferenceSlots> offsets{};
  for (size_t i = 0; i < fields.count; ++i) offsets[i] = refToOffset(target.readRefAt(fields.offsets[i]));
  const size_t count = fields.count;
  const std::vector<FileSpan> spans = gatherTextSpans(std::span(offsets.data(), count), TargetFile::textLimit,
                                                     target.windowRoom(),
                                                     static_cast<size_t>(target.windowSpansLeft()), textGap);
  for (const FileSpan& span : spans) {
    target.joinMoreReads(span.offset, span.length);
  }
  return joined;
}

Text formatFieldValue(TargetFile& target, const FieldCatalog& activeFields, int32_t section, int32_t record,
                      int32_t field) {
  const FieldTypeInfo& type = fieldTypeInfo(activeFields[field].type);
  switch (type.display) {
    case ValueDisplay::unsignedByte:
      return intToText(readFieldByte(target, section, record, field));
    case ValueDisplay::signedWord:
      return intToText(readFieldWord(target, section, record, field));
    case ValueDisplay::referencedText:
      return fieldRefText(target, section, record, field);
    case ValueDisplay::houseInitials:
      return ownershipText(target, section, record, field);
    case ValueDisplay::name:
      return nameOf(type.names, readFieldByte(target, section, record, field));
    case ValueDisplay::unitName:
      return unitFieldText(target, section, record, field);
    case ValueDisplay::structurePrefixes:
      return prerequisitesText(target, type.size, section, record, field);
    case ValueDisplay::none:
      break;
  }
  return Text();
}

int32_t readFieldByte(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  return target.readByteAt(fieldFileOffset(section, record, field));
}

int32_t readFieldWord(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  uint8_t bytes[2];
  target.readBytesAt(fieldFileOffset(section, record, field), bytes, 2);
  int32_t value = bytes[1] * 256 + bytes[0];
  return value > 32767 ? value - 65536 : value;
}

int32_t fieldRefOffset(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  return checkedRefOffset(target, target.readRefAt(fieldFileOffset(section, record, field)));
}

Text fieldRefText(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  return refText(target, target.readRefAt(fieldFileOffset(section, record, field)));
}

Text fieldRefHex(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  return refHex(target.readRefAt(fieldFileOffset(section, record, field)));
}

Text unitName(TargetFile& target, int32_t number) { return recordName(target, unitsSection, number); }

Text structureName(TargetFile& target, int32_t number) { return recordName(target, structuresSection, number); }

Text unitFieldText(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  return unitName(target, readFieldByte(target, section, record, field));
}

BitFlags readBitfield(TargetFile& target, int32_t byteCount, int32_t section, int32_t record, int32_t field) {
  BitFlags flags;
  byteCount = std::clamp(byteCount, 0, 4);  // a BitFlags holds four bytes
  uint8_t bytes[4] = {};
  target.readBytesAt(fieldFileOffset(section, record, field), bytes, static_cast<size_t>(byteCount));
  for (int32_t j = 0; j < byteCount; ++j) {
    uint8_t byte = bytes[j];
    for (int k = 0; k < 8; ++k) {
      if (byte & (1u << k)) flags.set(static_cast<size_t>(j * 8 + k));
    }
  }
  return flags;
}

void writeBitfield(TargetFile& target, int32_t byteCount, BitFlags flags, int32_t section, int32_t record,
                   int32_t field) {
  byteCount = std::clamp(byteCount, 0, 4);  // a BitFlags holds four bytes
  uint8_t bytes[4] = {};
  for (int32_t j = 0; j < byteCount; ++j) {
    for (int k = 0; k < 8; ++k) {
      if (flags.test(static_cast<size_t>(j * 8 + k))) bytes[j] = static_cast<uint8_t>(bytes[j] | (1u << k));
    }
  }
  target.writeBytesAt(fieldFileOffset(section, record, field), bytes, static_cast<size_t>(byteCount));
}

Text ownershipText(TargetFile& target, int32_t section, int32_t record, int32_t field) {
  const FieldTypeInfo& type = fieldTypeInfo(Ownership);
  BitFlags flags = readBitfield(target, type.size, section, record, field);
  Text text;
  for (int h = 0; h < type.flagCount; ++h) {
    if (!flags.test(static_cast<size_t>(h))) continue;
    text += type.names[static_cast<size_t>(h)].prefix(2);
    text.append(',');
  }
  if (text.empty()) return noFlagsText;
  text.dropLast();
  return text;
}

Text prerequisitesFullText(TargetFile& target, int32_t byteCount, int32_t section, int32_t record, int32_t field) {
  BitFlags flags = readBitfield(target, byteCount, section, record, field);
  Text text;
  for (int s = 0; s < fieldTypeInfo(Prerequisites).flagCount; ++s) {
    if (!flags.test(static_cast<size_t>(s))) continue;
    text += structureName(target, s).prefix(3);
    text.append(',');
  }
  text.dropLast();
  // Empty also when every named structure has an empty name.
  return text.empty() ? noFlagsText : text;
}

Text prerequisitesText(TargetFile& target, int32_t byteCount, int32_t section, int32_t record, int32_t field) {
  Text text = prerequisitesFullText(target, byteCount, section, record, field);
  if (text.length() > valueWidth) text = text.prefix(16) + "...";
  return text;
}

Text fullFieldValue(TargetFile& target, const FieldCatalog& fields, int32_t section, int32_t record, int32_t field) {
  const FieldTypeInfo& type = fieldTypeInfo(fields[field].type);
  if (type.display == ValueDisplay::structurePrefixes) {
    return prerequisitesFullText(target, type.size, section, record, field);
  }
  return formatFieldValue(target, fields, section, record, field);
}

}  // namespace tabulith
