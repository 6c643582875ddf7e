/*
 * Ties the storage layouts to field types and to the file. Each call looks up the type's facts,
 * works out how many bytes count, and hands them to decode or encode. The file calls turn an
 * address into an offset and move just the bytes that hold the value.
 */
#include "schema/field_codec.h"

#include <algorithm>

#include "schema/section_catalog.h"

namespace tabulith {

namespace {

// The field's bytes, at most four.
size_t fieldBytes(const FieldTypeInfo& info) { return static_cast<size_t>(std::clamp(info.size, 0, 4)); }

// The smaller of layout and field size wins: a bit set may span 4 bytes but Ownership has 1, while
// a choice uses 1 of its 2.
inline size_t valueBytes(const FieldTypeInfo& info) { return std::min(storageBytes(info.storage), fieldBytes(info)); }

}  // namespace

BitFlags decodeBits(std::span<const uint8_t> bytes) {
  BitFlags flags;
  for (size_t j = 0; j < std::min<size_t>(bytes.size(), 4); ++j) {
    for (size_t k = 0; k < 8; ++k) {
      // Bit 2 of byte 1 is flag 10.
      if ((bytes[j] >> k) & 1) flags.set(j * 8 + k);
    }
  }
  return flags;
}

void encodeBits(const BitFlags& flags, std::span<uint8_t> bytes) {
  for (size_t j = 0; j < std::min<size_t>(bytes.size(), 4); ++j) {
    uint32_t byte = 0;
    for (size_t k = 0; k < 8; ++k) {
      if (flags.test(j * 8 + k)) byte |= 1u << k;
    }
    // The whole byte is replaced, so flags that are not set clear their bits.
    bytes[j] = static_cast<uint8_t>(byte);
  }
}

StoredValue decodeField(FieldType type, std::span<const uint8_t> bytes) {
  return decode(fieldTypeInfo(type).storage, bytes);
}

FieldBytes encodeField(FieldType type, const StoredValue& value, std::span<const uint8_t> oldBytes) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  FieldBytes bytes{};
  const size_t count = fieldBytes(info);
  // The old bytes go in first so that those outside the value, such as a choice's second byte,
  // survive the encoding.
  std::copy_n(oldBytes.begin(), std::min(oldBytes.size(), count), bytes.begin());
  encode(info.storage, value, std::span(bytes.data(), count));
  return bytes;
}

int32_t valueSize(FieldType type) { return static_cast<int32_t>(valueBytes(fieldTypeInfo(type))); }

StoredValue readStored(TargetFile& target, FieldType type, FieldAddress address) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  const size_t count = valueBytes(info);
  // An empty slot has no bytes, so the file is not touched.
  if (count == 0) return {};
  FieldBytes bytes{};
  target.readBytesAt(fieldFileOffset(address), bytes.data(), count);
  return decode(info.storage, std::span(bytes.data(), count));
}

FileResult writeStored(TargetFile& target, FieldType type, FieldAddress address, const StoredValue& value) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  const size_t count = valueBytes(info);
  FieldBytes bytes{};
  encode(info.storage, value, std::span(bytes.data(), count));
  return target.writeBytesAt(fieldFileOffset(address), bytes.data(), count);
}

}  // namespace tabulith
