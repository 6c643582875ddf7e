#include "schema/field_codec.h"

#include <algorithm>

#include "schema/section_catalog.h"

namespace tabulith {

namespace {

uint8_t byteAt(std::span<const uint8_t> bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }

void putByte(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(value & 0xFF);
}

// A bit set spans at most the four bytes a BitFlags holds.
size_t bitSetBytes(size_t count) { return std::min<size_t>(count, 4); }

StoredValue decodeNothing(std::span<const uint8_t>) { return {}; }

void encodeNothing(const StoredValue&, std::span<uint8_t>) {}

StoredValue decodeByte(std::span<const uint8_t> bytes) {
  StoredValue value;
  value.number = byteAt(bytes, 0);
  return value;
}

void encodeByte(const StoredValue& value, std::span<uint8_t> bytes) {
  putByte(bytes, 0, static_cast<uint32_t>(value.number));
}

StoredValue decodeWord(std::span<const uint8_t> bytes) {
  StoredValue value;
  const int32_t word = byteAt(bytes, 1) * 256 + byteAt(bytes, 0);
  value.number = word > 32767 ? word - 65536 : word;
  return value;
}

void encodeWord(const StoredValue& value, std::span<uint8_t> bytes) {
  const auto word = static_cast<uint32_t>(value.number);
  putByte(bytes, 0, word);
  putByte(bytes, 1, word >> 8);
}

StoredValue decodeReference(std::span<const uint8_t> bytes) {
  StoredValue value;
  value.reference = Reference{{byteAt(bytes, 3), byteAt(bytes, 2), byteAt(bytes, 1), byteAt(bytes, 0)}};
  return value;
}

void encodeReference(const StoredValue& value, std::span<uint8_t> bytes) {
  for (size_t at = 0; at < 4; ++at) putByte(bytes, at, value.reference.b[3 - at]);
}

StoredValue decodeBits(std::span<const uint8_t> bytes) {
  StoredValue value;
  for (size_t j = 0; j < bitSetBytes(bytes.size()); ++j) {
    for (size_t k = 0; k < 8; ++k) {
      if ((bytes[j] >> k) & 1) value.flags.set(j * 8 + k);
    }
  }
  return value;
}

void encodeBits(const StoredValue& value, std::span<uint8_t> bytes) {
  for (size_t j = 0; j < bitSetBytes(bytes.size()); ++j) {
    uint32_t byte = 0;
    for (size_t k = 0; k < 8; ++k) {
      if (value.flags.test(j * 8 + k)) byte |= 1u << k;
    }
    putByte(bytes, j, byte);
  }
}

// One layout: how many of the field's first bytes hold the value (0 for
// all of them, at most four) and how they are read and written.
struct StorageCodec {
  int32_t valueBytes;
  StoredValue (*decode)(std::span<const uint8_t> bytes);
  void (*encode)(const StoredValue& value, std::span<uint8_t> bytes);
};

// Indexed by FieldStorage.
// clang-format off
constexpr std::array<StorageCodec, 6> storageCodecs = {{
    {0, decodeNothing, encodeNothing},      // none
    {1, decodeByte, encodeByte},            // unsignedByte
    {2, decodeWord, encodeWord},            // signedWord
    {4, decodeReference, encodeReference},  // reference
    {0, decodeBits, encodeBits},            // bitSet
    {1, decodeByte, encodeByte},            // choice
}};
// clang-format on
static_assert(storageCodecs.size() == static_cast<size_t>(FieldStorage::choice) + 1);

const StorageCodec& codecOf(FieldStorage storage) {
  const auto index = static_cast<size_t>(storage);
  return index < storageCodecs.size() ? storageCodecs[index] : storageCodecs[0];
}

// The field's bytes, at most four.
size_t fieldBytes(FieldType type) { return static_cast<size_t>(std::clamp(fieldSize(type), 0, 4)); }

}  // namespace

StoredValue decode(FieldStorage storage, std::span<const uint8_t> bytes) { return codecOf(storage).decode(bytes); }

void encode(FieldStorage storage, const StoredValue& value, std::span<uint8_t> bytes) {
  codecOf(storage).encode(value, bytes);
}

StoredValue decodeField(FieldType type, std::span<const uint8_t> bytes) {
  return decode(fieldTypeInfo(type).storage, bytes);
}

FieldBytes encodeField(FieldType type, const StoredValue& value, std::span<const uint8_t> oldBytes) {
  FieldBytes bytes{};
  const size_t count = fieldBytes(type);
  std::copy_n(oldBytes.begin(), std::min(oldBytes.size(), count), bytes.begin());
  encode(fieldTypeInfo(type).storage, value, std::span(bytes.data(), count));
  return bytes;
}

int32_t valueSize(FieldType type) {
  const int32_t held = codecOf(fieldTypeInfo(type).storage).valueBytes;
  const auto whole = static_cast<int32_t>(fieldBytes(type));
  return held == 0 ? whole : std::min(held, whole);
}

StoredValue readStored(TargetFile& target, FieldType type, FieldAddress address) {
  FieldBytes bytes{};
  const auto count = static_cast<size_t>(valueSize(type));
  if (count == 0) return {};
  target.readBytesAt(fieldFileOffset(address), bytes.data(), count);
  return decodeField(type, std::span(bytes.data(), count));
}

bool writeStored(TargetFile& target, FieldType type, FieldAddress address, const StoredValue& value) {
  FieldBytes bytes{};
  const auto count = static_cast<size_t>(valueSize(type));
  encode(fieldTypeInfo(type).storage, value, std::span(bytes.data(), count));
  return target.writeBytesAt(fieldFileOffset(address), bytes.data(), count);
}

}  // namespace tabulith
