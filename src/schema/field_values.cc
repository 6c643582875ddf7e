#include "schema/field_values.h"

#include <algorithm>

#include "schema/value_names.h"
#include "target/reference.h"

namespace tabulith {

namespace {

constexpr int32_t noRecord = 255;
constexpr int houseCount = 6;
constexpr int structureFlagCount = 19;
constexpr int valueWidth = 19;

template <size_t N>
Text nameOf(const std::array<Text, N>& names, int32_t value) {
  return value < static_cast<int32_t>(N) ? names[value] : invalidTypeText;
}

Text recordName(TargetFile& target, int32_t section, int32_t number) {
  if (number == noRecord) return noneText;
  return fieldRefText(target, section, number, 1);
}

}  // namespace

TargetFile::JoinedReads joinTableReads(TargetFile& target) {
  return target.joinReads(tablesBegin(), static_cast<size_t>(tablesEnd() - tablesBegin()));
}

Text formatFieldValue(TargetFile& target, const FieldCatalog& activeFields, int32_t section, int32_t entry,
                      int32_t field) {
  switch (activeFields[field].type) {
    case SingleByte:
      return intToText(readFieldByte(target, section, entry, field));
    case DoubleByte:
      return intToText(readFieldWord(target, section, entry, field));
    case StringReference:
      return fieldRefText(target, section, entry, field);
    case Ownership:
      return ownershipText(target, section, entry, field);
    case SidebarCommand:
      return sidebarCommandText(target, section, entry, field);
    case MovementType:
      return movementTypeText(target, section, entry, field);
    case WeaponType:
    case ConstructionOption:
      return unitFieldText(target, section, entry, field);
    case BuildGrid:
      return buildGridText(target, section, entry, field);
    case Prerequisites:
      return prerequisitesText(target, 4, section, entry, field);
    default:
      return Text();
  }
}

int32_t readFieldByte(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  return target.readByteAt(fieldFileOffset(section, entry, field));
}

int32_t readFieldWord(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  uint8_t bytes[2];
  target.readBytesAt(fieldFileOffset(section, entry, field), bytes, 2);
  int32_t value = bytes[1] * 256 + bytes[0];
  return value > 32767 ? value - 65536 : value;
}

Text sidebarCommandText(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  return nameOf(sidebarCommandNames, readFieldByte(target, section, entry, field));
}

Text movementTypeText(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  return nameOf(movementTypeNames, readFieldByte(target, section, entry, field));
}

Text buildGridText(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  return nameOf(buildGridNames, readFieldByte(target, section, entry, field));
}

Text unitName(TargetFile& target, int32_t number) { return recordName(target, unitsSection, number); }

Text structureName(TargetFile& target, int32_t number) { return recordName(target, structuresSection, number); }

Text unitFieldText(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  return unitName(target, readFieldByte(target, section, entry, field));
}

BitFlags readBitfield(TargetFile& target, int32_t byteCount, int32_t section, int32_t entry, int32_t field) {
  BitFlags flags;
  byteCount = std::clamp(byteCount, 0, 4);  // a BitFlags holds four bytes
  uint8_t bytes[4] = {};
  target.readBytesAt(fieldFileOffset(section, entry, field), bytes, static_cast<size_t>(byteCount));
  for (int32_t j = 0; j < byteCount; ++j) {
    uint8_t byte = bytes[j];
    for (int k = 0; k < 8; ++k) {
      if (byte & (1u << k)) flags.set(static_cast<size_t>(j * 8 + k));
    }
  }
  return flags;
}

void writeBitfield(TargetFile& target, int32_t byteCount, BitFlags flags, int32_t section, int32_t entry,
                   int32_t field) {
  int32_t offset = fieldFileOffset(section, entry, field);
  for (int32_t j = 0; j < byteCount; ++j) {
    uint8_t byte = 0;
    for (int k = 0; k < 8; ++k) {
      if (flags.test(static_cast<size_t>(j * 8 + k))) byte = static_cast<uint8_t>(byte | (1u << k));
    }
    target.writeByteAt(offset + j, byte);
  }
}

BitFlags readOwnerFlags(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  return readBitfield(target, 1, section, entry, field);
}

void writeOwnerFlags(TargetFile& target, BitFlags flags, int32_t section, int32_t entry, int32_t field) {
  writeBitfield(target, 1, flags, section, entry, field);
}

Text ownershipText(TargetFile& target, int32_t section, int32_t entry, int32_t field) {
  BitFlags flags = readOwnerFlags(target, section, entry, field);
  Text text;
  for (int h = 0; h < houseCount; ++h) {
    if (!flags.test(static_cast<size_t>(h))) continue;
    text += houseNames[h].prefix(2);
    text.append(',');
  }
  if (text.empty()) return noFlagsText;
  text.dropLast();
  return text;
}

Text prerequisitesFullText(TargetFile& target, int32_t byteCount, int32_t section, int32_t entry, int32_t field) {
  BitFlags flags = readBitfield(target, byteCount, section, entry, field);
  Text text;
  for (int s = 0; s < structureFlagCount; ++s) {
    if (!flags.test(static_cast<size_t>(s))) continue;
    text += structureName(target, s).prefix(3);
    text.append(',');
  }
  text.dropLast();
  // Empty also when every named structure has an empty name.
  return text.empty() ? noFlagsText : text;
}

Text prerequisitesText(TargetFile& target, int32_t byteCount, int32_t section, int32_t entry, int32_t field) {
  Text text = prerequisitesFullText(target, byteCount, section, entry, field);
  if (text.length() > valueWidth) text = text.prefix(16) + "...";
  return text;
}

Text fullFieldValue(TargetFile& target, const FieldCatalog& fields, int32_t section, int32_t entry, int32_t field) {
  if (fields[field].type == Prerequisites) return prerequisitesFullText(target, 4, section, entry, field);
  return formatFieldValue(target, fields, section, entry, field);
}

}  // namespace tabulith
