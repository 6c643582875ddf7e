#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

#include "schema/field_address.h"
#include "schema/field_types.h"
#include "schema/reference.h"
#include "target/target_file.h"

namespace tabulith {

// The one reader and writer of a field's bytes: each FieldStorage layout
// (field_types.h) is decoded into a value and encoded back here, and
// nowhere else. The editors, the command line and the check all go through
// it. A layout is one case of storageBytes, decode and encode; a field type
// names its layout in the storage column of the type table.
//
//   decode(storage, bytes) -> StoredValue
//   encode(storage, value, bytes)   the bytes that hold the value replaced
//   valueSize(type)                 how many of a field's bytes hold its value
//   readStored / writeStored        the same over a file, one call each
//
// Bytes are in file order, the field's first byte first.

// Up to four bytes of a bit-set field: flag n is bit n % 8 of byte n / 8.
using BitFlags = std::bitset<32>;

// A field's value as its bytes hold it. Only the member of its storage
// counts: `number` for a byte, a word and a choice, `reference` for a
// reference, `flags` for a bit set.
struct StoredValue {
  int32_t number = 0;
  Reference reference;
  BitFlags flags;

  friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

// The bytes of one field, as many as the largest field has; a field of n
// bytes uses the first n.
using FieldBytes = std::array<uint8_t, 4>;

// The most bytes of a field that hold a value of `storage` (a bit set: at
// most four; fewer when its field is shorter).
constexpr size_t storageBytes(FieldStorage storage) {
  switch (storage) {
    case FieldStorage::unsignedByte:
    case FieldStorage::choice:
      return 1;
    case FieldStorage::signedWord:
      return 2;
    case FieldStorage::reference:
    case FieldStorage::bitSet:
      return 4;
    case FieldStorage::none:
      break;
  }
  return 0;
}

// The bit-set layout, which decode and encode below use: flag n is bit
// n % 8 of byte n / 8 of the bytes given (at most four).
BitFlags decodeBits(std::span<const uint8_t> bytes);
void encodeBits(const BitFlags& flags, std::span<uint8_t> bytes);

// The value held by `bytes`, the field's bytes from its first on. A byte
// missing from them reads as 0; a bit set spans the bytes given (at most
// four), so it may be read from fewer than its field has. Inline, as the
// display decodes every reference of both tables for each key.
inline StoredValue decode(FieldStorage storage, std::span<const uint8_t> bytes) {
  const auto byteAt = [bytes](size_t at) -> uint8_t { return at < bytes.size() ? bytes[at] : 0; };
  StoredValue value;
  switch (storage) {
    case FieldStorage::unsignedByte:
    case FieldStorage::choice:
      value.number = byteAt(0);
      break;
    case FieldStorage::signedWord: {
      const int32_t word = byteAt(1) * 256 + byteAt(0);
      value.number = word > 32767 ? word - 65536 : word;
      break;
    }
    case FieldStorage::reference:
      value.reference = Reference{{byteAt(3), byteAt(2), byteAt(1), byteAt(0)}};
      break;
    case FieldStorage::bitSet:
      value.flags = decodeBits(bytes);
      break;
    case FieldStorage::none:
      break;
  }
  return value;
}

// Writes `value` into `bytes`, the field's bytes: a byte keeps its low 8
// bits (-128 stores 128), a word its low 16; a choice changes only the first
// byte; a bit set fills every byte given (at most four). Bytes past the
// span's end are never written, and those the value does not hold keep
// what they held.
inline void encode(FieldStorage storage, const StoredValue& value, std::span<uint8_t> bytes) {
  const auto put = [bytes](size_t at, uint32_t byte) {
    if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(byte & 0xFF);
  };
  const auto number = static_cast<uint32_t>(value.number);
  switch (storage) {
    case FieldStorage::unsignedByte:
    case FieldStorage::choice:
      put(0, number);
      break;
    case FieldStorage::signedWord:
      put(0, number);
      put(1, number >> 8);
      break;
    case FieldStorage::reference:
      for (size_t at = 0; at < 4; ++at) put(at, value.reference.b[3 - at]);
      break;
    case FieldStorage::bitSet:
      encodeBits(value.flags, bytes);
      break;
    case FieldStorage::none:
      break;
  }
}

// The same for a field of `type`, by the storage its type gives.
StoredValue decodeField(FieldType type, std::span<const uint8_t> bytes);
// `oldBytes` (the field's bytes as they are) with the value's laid over.
FieldBytes encodeField(FieldType type, const StoredValue& value, std::span<const uint8_t> oldBytes);

// How many of the first bytes of a field of `type` hold its value: all of
// them, but a choice's first byte alone.
int32_t valueSize(FieldType type);

// The value of the field of `type` at `address`, read in one call, and its
// bytes written in one write (the valueSize bytes that hold the value, so a
// choice's second byte is left alone), saying how the write went.
StoredValue readStored(TargetFile& target, FieldType type, FieldAddress address);
[[nodiscard]] FileResult writeStored(TargetFile& target, FieldType type, FieldAddress address,
                                     const StoredValue& value);

}  // namespace tabulith
