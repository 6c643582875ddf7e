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
  return fieldRefText(target, {section, number, 1});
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
        if (def.fields[field].type != FieldType::stringReference || fields.count == fields.offsets.size()) continue;
        fields.offsets[fields.count++] = fieldFileOffset({section, record, field});
      }
    }
  }
  return fields;
}

}  // namespace

TargetFile::JoinedReads joinDisplayReads(TargetFile& target) {
  TargetFile::JoinedReads joined = target.joinReads(tablesBegin(), static_cast<size_t>(tablesEnd() - tablesBegin()));
  if (!joined.opened()) return joined;
  // Every reference of both tables, taken from the window just filled.
  static const ReferenceFields fields = referenceFields();
  std::array<int32_t, textReferenceSlots> offsets;  // the first fields.count only
  const int32_t begin = tablesBegin();
  if (const uint8_t* tables = target.windowBytes(begin, static_cast<size_t>(tablesEnd() - begin))) {
    for (size_t i = 0; i < fields.count; ++i)
      offsets[i] = refToOffset(TargetFile::referenceFrom(tables + (fields.offsets[i] - begin)));
  } else {
    for (size_t i = 0; i < fields.count; ++i) offsets[i] = refToOffset(target.readRefAt(fields.offsets[i]));
  }
  const size_t count = fields.count;
  const std::vector<FileSpan> spans =
      gatherTextSpans(std::span(offsets.data(), count), TargetFile::textLimit, target.windowRoom(),
                      static_cast<size_t>(target.windowSpansLeft()), textGap);
  for (const FileSpan& span : spans) {
    target.joinMoreReads(span.offset, span.length);
  }
  return joined;
}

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

int32_t readFieldByte(TargetFile& target, FieldAddress address) { return target.readByteAt(fieldFileOffset(address)); }

int32_t readFieldWord(TargetFile& target, FieldAddress address) {
  uint8_t bytes[2];
  target.readBytesAt(fieldFileOffset(address), bytes, 2);
  int32_t value = bytes[1] * 256 + bytes[0];
  return value > 32767 ? value - 65536 : value;
}

int32_t fieldRefOffset(TargetFile& target, FieldAddress address) {
  return checkedRefOffset(target, target.readRefAt(fieldFileOffset(address)));
}

Text fieldRefText(TargetFile& target, FieldAddress address) {
  return refText(target, target.readRefAt(fieldFileOffset(address)));
}

Text fieldRefHex(TargetFile& target, FieldAddress address) {
  return refHex(target.readRefAt(fieldFileOffset(address)));
}

Text unitName(TargetFile& target, int32_t number) { return recordName(target, unitsSection, number); }

Text structureName(TargetFile& target, int32_t number) { return recordName(target, structuresSection, number); }

Text unitFieldText(TargetFile& target, FieldAddress address) {
  return unitName(target, readFieldByte(target, address));
}

BitFlags readBitfield(TargetFile& target, int32_t byteCount, FieldAddress address) {
  BitFlags flags;
  byteCount = std::clamp(byteCount, 0, 4);  // a BitFlags holds four bytes
  uint8_t bytes[4] = {};
  target.readBytesAt(fieldFileOffset(address), bytes, static_cast<size_t>(byteCount));
  for (int32_t j = 0; j < byteCount; ++j) {
    uint8_t byte = bytes[j];
    for (int k = 0; k < 8; ++k) {
      if (byte & (1u << k)) flags.set(static_cast<size_t>(j * 8 + k));
    }
  }
  return flags;
}

FileResult writeBitfield(TargetFile& target, int32_t byteCount, BitFlags flags, FieldAddress address) {
  byteCount = std::clamp(byteCount, 0, 4);  // a BitFlags holds four bytes
  uint8_t bytes[4] = {};
  for (int32_t j = 0; j < byteCount; ++j) {
    for (int k = 0; k < 8; ++k) {
      if (flags.test(static_cast<size_t>(j * 8 + k))) bytes[j] = static_cast<uint8_t>(bytes[j] | (1u << k));
    }
  }
  return target.writeBytesAt(fieldFileOffset(address), bytes, static_cast<size_t>(byteCount));
}

Text ownershipText(TargetFile& target, FieldAddress address) {
  const FieldTypeInfo& type = fieldTypeInfo(FieldType::ownership);
  BitFlags flags = readBitfield(target, type.size, address);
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

Text prerequisitesFullText(TargetFile& target, int32_t byteCount, FieldAddress address) {
  BitFlags flags = readBitfield(target, byteCount, address);
  Text text;
  for (int s = 0; s < fieldTypeInfo(FieldType::prerequisites).flagCount; ++s) {
    if (!flags.test(static_cast<size_t>(s))) continue;
    text += structureName(target, s).prefix(3);
    text.append(',');
  }
  text.dropLast();
  // Empty also when every named structure has an empty name.
  return text.empty() ? noFlagsText : text;
}

Text prerequisitesText(TargetFile& target, int32_t byteCount, FieldAddress address) {
  Text text = prerequisitesFullText(target, byteCount, address);
  if (text.length() > valueWidth) text = text.prefix(16) + "...";
  return text;
}

}  // namespace tabulith
