/*
 * Checks the conversion between a field's stored bytes and its StoredValue, first on plain byte
 * vectors and then on an open file in memory. The tables pair hand-written bytes with values, so
 * decoding and encoding are tested separately and an error made alike in both cannot hide. Later
 * tests cover spans shorter or longer than a layout, the size of each type's value, and the file
 * calls made by readStored and writeStored. The small builders at the top fill one member of a
 * StoredValue and leave the others at their defaults.
 */
#include "schema/field_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/section_catalog.h"
#include "support/memory_demo.h"

namespace tabulith {
namespace {

using Bytes = std::vector<uint8_t>;

StoredValue number(int32_t value) {
  StoredValue stored;
  stored.number = value;
  return stored;
}

// Takes the bytes in the order Reference holds them, which is the reverse of the file's:
// reference(0x32, 0xEC, 0x86, 0x10) is stored as 10 86 EC 32.
StoredValue reference(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  StoredValue stored;
  stored.reference = Reference{{b0, b1, b2, b3}};
  return stored;
}

// Bit 0 is the lowest bit of the first stored byte, so 0xC0008001 is stored as 01 80 00 C0.
StoredValue flags(uint32_t bits) {
  StoredValue stored;
  stored.flags = BitFlags(bits);
  return stored;
}

std::string typeName(FieldType type) { return std::string(fieldTypeInfo(type).name); }

// Each case's bytes are laid out by hand, in file order, from the field's
// first byte on.
TEST(FieldCodec, DecodesEachLayoutFromItsBytes) {
  struct Case {
    FieldType type;
    Bytes bytes;
    StoredValue expected;
  };
  // Words are signed and stored low byte first: 2C 01 is 0x012C, or 300, and 00 80 is 0x8000, or
  // -32768. Single bytes and choices are unsigned, so 0x80 reads as 128 and 0xFF as 255. In the
  // bit set cut to three bytes, 00 00 04 gives bit 18 and the missing top byte counts as 0.
  const Case cases[] = {
      {FieldType::singleByte, {0x00}, number(0)},
      {FieldType::singleByte, {0x80}, number(128)},
      {FieldType::singleByte, {0xFF}, number(255)},
      {FieldType::doubleByte, {0x2C, 0x01}, number(300)},
      {FieldType::doubleByte, {0xFF, 0x7F}, number(32767)},
      {FieldType::doubleByte, {0x00, 0x80}, number(-32768)},
      {FieldType::doubleByte, {0xFF, 0xFF}, number(-1)},
      {FieldType::doubleByte, {0xFE}, number(254)},  // a byte missing reads as 0
      {FieldType::stringReference, {0x10, 0x86, 0xEC, 0x32}, reference(0x32, 0xEC, 0x86, 0x10)},
      {FieldType::stringReference, {0x01, 0x02, 0x03, 0x04}, reference(0x04, 0x03, 0x02, 0x01)},
      {FieldType::stringReference, {0, 0, 0, 0}, reference(0, 0, 0, 0)},
      {FieldType::ownership, {0x05}, flags(0x05)},
      {FieldType::ownership, {0xC0}, flags(0xC0)},
      {FieldType::prerequisites, {0x01, 0x80, 0x00, 0xC0}, flags(0xC0008001u)},
      {FieldType::prerequisites, {0x00, 0x00, 0x04}, flags(0x00040000u)},
      {FieldType::sidebarCommand, {0x0D, 0xFF}, number(13)},  // the second byte is not the choice's
      {FieldType::movementType, {0x05, 0x07}, number(5)},
      {FieldType::weaponType, {0xFF, 0x05}, number(255)},
      {FieldType::buildGrid, {0x06, 0x00}, number(6)},
      {FieldType::constructionOption, {0x1A, 0x01}, number(26)},
      {FieldType::emptySlot, {0x12, 0x34}, StoredValue{}},
  };
  for (const Case& c : cases) {
    const StoredValue value = decodeField(c.type, c.bytes);
    // All three members are compared, not just the one the type uses, so a decoder that also
    // filled another member would fail.
    EXPECT_EQ(value.number, c.expected.number) << typeName(c.type) << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(value.reference, c.expected.reference) << typeName(c.type) << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(value.flags, c.expected.flags) << typeName(c.type) << " " << testing::PrintToString(c.bytes);
  }
}

TEST(FieldCodec, EncodesEachLayoutOverTheOldBytes) {
  struct Case {
    FieldType type;
    StoredValue value;
    Bytes oldBytes;
    Bytes expected;  // the four bytes encodeField gives
  };
  // A number keeps its low bytes: 0x1234 in a single byte becomes 0x34, and -128 becomes 0x80,
  // which decodes as 128. One stored byte thus stands for both a negative and a positive entry. A
  // choice of -1 is stored as 0xFF in the same way.
  const Case cases[] = {
      {FieldType::singleByte, number(255), {0x00}, {0xFF, 0, 0, 0}},
      {FieldType::singleByte, number(-128), {0x00}, {0x80, 0, 0, 0}},
      {FieldType::singleByte, number(-1), {0x00}, {0xFF, 0, 0, 0}},
      {FieldType::singleByte, number(0x1234), {0x00}, {0x34, 0, 0, 0}},
      {FieldType::doubleByte, number(300), {0x00, 0x00}, {0x2C, 0x01, 0, 0}},
      {FieldType::doubleByte, number(-1), {0x00, 0x00}, {0xFF, 0xFF, 0, 0}},
      {FieldType::doubleByte, number(-32768), {0x00, 0x00}, {0x00, 0x80, 0, 0}},
      {FieldType::doubleByte, number(32767), {0x00, 0x00}, {0xFF, 0x7F, 0, 0}},
      // Bytes past the field's own are not its: they come back as 0.
      {FieldType::doubleByte, number(2), {0x09, 0x09, 0xAA, 0xBB}, {0x02, 0x00, 0, 0}},
      {FieldType::stringReference, reference(0x32, 0xEC, 0x86, 0x10), {0, 0, 0, 0}, {0x10, 0x86, 0xEC, 0x32}},
      {FieldType::stringReference, reference(0, 0, 0, 0), {1, 2, 3, 4}, {0, 0, 0, 0}},
      {FieldType::ownership, flags(0x2A), {0xFF}, {0x2A, 0, 0, 0}},
      {FieldType::ownership, flags(0x1FF), {0x00}, {0xFF, 0, 0, 0}},  // bit 8 has no byte
      {FieldType::prerequisites, flags(0xC0008001u), {0, 0, 0, 0}, {0x01, 0x80, 0x00, 0xC0}},
      {FieldType::prerequisites, flags(0), {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
      // A choice changes its first byte and keeps the second.
      {FieldType::sidebarCommand, number(7), {0x01, 0x99}, {0x07, 0x99, 0, 0}},
      {FieldType::movementType, number(0), {0x05, 0x07}, {0x00, 0x07, 0, 0}},
      {FieldType::weaponType, number(-1), {0x03, 0x05}, {0xFF, 0x05, 0, 0}},
      {FieldType::buildGrid, number(6), {0x00, 0x00}, {0x06, 0x00, 0, 0}},
      {FieldType::constructionOption, number(255), {0x00, 0x42}, {0xFF, 0x42, 0, 0}},
      {FieldType::emptySlot, number(9), {0x12, 0x34}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The old bytes matter for choices, whose second byte is copied from them; the other layouts
    // give the same result whatever was there before.
    const FieldBytes bytes = encodeField(c.type, c.value, c.oldBytes);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.expected) << typeName(c.type) << " " << c.value.number;
  }
}

// The bit set and the word are read from and written into as many bytes as
// they are given, so a short span is never overrun.
TEST(FieldCodec, ALayoutTakesTheBytesItIsGiven) {
  // The array has five bytes, so a span can be longer than a bit set's four. The last one, 0xFF,
  // would show up in the result if it were read.
  const uint8_t four[] = {0x01, 0x80, 0x00, 0xC0, 0xFF};
  EXPECT_EQ(decode(FieldStorage::bitSet, std::span(four, 1)).flags, BitFlags(0x01));
  EXPECT_EQ(decode(FieldStorage::bitSet, std::span(four, 2)).flags, BitFlags(0x8001));
  EXPECT_EQ(decode(FieldStorage::bitSet, std::span(four, 5)).flags, BitFlags(0xC0008001u));  // four at most

  struct Case {
    FieldStorage storage;
    StoredValue value;
    size_t count;
    Bytes expected;  // the five bytes after encoding into the first `count`
  };
  // The low end of a value is written first and the rest dropped: 0x2211 into one byte leaves 11,
  // and the reference into two bytes leaves 11 22. A choice writes its first byte even when given
  // two, and storage none writes nothing.
  const Case cases[] = {
      {FieldStorage::signedWord, number(0x2211), 1, {0x11, 0xEE, 0xEE, 0xEE, 0xEE}},
      {FieldStorage::reference, reference(0x44, 0x33, 0x22, 0x11), 2, {0x11, 0x22, 0xEE, 0xEE, 0xEE}},
      {FieldStorage::bitSet, flags(0x00FF00FFu), 3, {0xFF, 0x00, 0xFF, 0xEE, 0xEE}},
      {FieldStorage::bitSet, flags(0xFFFFFFFFu), 5, {0xFF, 0xFF, 0xFF, 0xFF, 0xEE}},
      {FieldStorage::choice, number(3), 2, {0x03, 0xEE, 0xEE, 0xEE, 0xEE}},
      {FieldStorage::none, number(3), 5, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    // The filler 0xEE occurs in none of the values, so a byte written past the count, or one
    // wrongly set to 0, shows in the comparison.
    Bytes bytes(5, 0xEE);
    encode(c.storage, c.value, std::span(bytes.data(), c.count));
    EXPECT_EQ(bytes, c.expected) << static_cast<int>(c.storage) << " into " << c.count;
  }
}

// For a choice this is 1 although its field has a second byte, which is how a file write can leave
// that byte untouched.
TEST(FieldCodec, TheValueTakesTheFieldsBytesButAChoicesFirstAlone) {
  struct Case {
    FieldType type;
    int32_t size;
  };
  const Case cases[] = {
      {FieldType::emptySlot, 0},          {FieldType::singleByte, 1},    {FieldType::doubleByte, 2},
      {FieldType::stringReference, 4},    {FieldType::ownership, 1},     {FieldType::sidebarCommand, 1},
      {FieldType::movementType, 1},       {FieldType::weaponType, 1},    {FieldType::buildGrid, 1},
      {FieldType::constructionOption, 1}, {FieldType::prerequisites, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(valueSize(c.type), c.size) << typeName(c.type);
}

// Over a file: one read of the value's bytes, one write of them, and a
// choice's second byte left as it is.
TEST(FieldCodec, ReadsAndWritesAFieldInOneCallOfItsValuesBytes) {
  // Positions in the Units section's field list. They must follow the catalog; the type check in
  // the loop stops the test if a position no longer holds the expected type.
  constexpr int32_t unitHitPoints = 6, unitMovement = 31, unitWsaRef = 3, unitPrerequisites = 12;
  struct Case {
    int32_t field;
    FieldType type;
    Bytes before;
    StoredValue value;
    Bytes after;
  };
  // Each new value survives a round trip, since it is read back and compared at the end. -2 does
  // so in a word, as FE FF, but in a single byte it would come back as 254.
  const Case cases[] = {
      {unitHitPoints, FieldType::doubleByte, {0x2C, 0x01}, number(-2), {0xFE, 0xFF}},
      {unitMovement, FieldType::movementType, {0x05, 0x07}, number(2), {0x02, 0x07}},
      {unitWsaRef,
       FieldType::stringReference,
       {1, 2, 3, 4},
       reference(0x32, 0xEC, 0x86, 0x10),
       {0x10, 0x86, 0xEC, 0x32}},
      {unitPrerequisites,
       FieldType::prerequisites,
       {0x01, 0x80, 0x00, 0xC0},
       flags(0x00040002u),
       {0x02, 0x00, 0x04, 0x00}},
  };
  for (const Case& c : cases) {
    // A new image for each case starts with its own call record, and the bytes are set before it
    // is opened.
    MemoryDemo image;
    ASSERT_EQ(sectionTable[unitsSection].fields[c.field].type, c.type);
    image.setField(unitsSection, 3, c.field, c.before);
    image.open();
    const FieldAddress address{unitsSection, 3, c.field};
    const auto size = static_cast<size_t>(valueSize(c.type));
    const StoredValue before = readStored(image.target, c.type, address);
    EXPECT_EQ(before, decodeField(c.type, c.before)) << typeName(c.type);
    // Fatal because the next lines take the last recorded call, which does not exist if nothing
    // was read.
    ASSERT_EQ(image.file.reads(), 1);
    EXPECT_EQ(image.file.calls().back().offset, fieldFileOffset(address));
    EXPECT_EQ(image.file.calls().back().count, size);

    // Forgets the read above, so the counts that follow belong to writeStored alone.
    image.file.clearCalls();
    EXPECT_TRUE(writeStored(image.target, c.type, address, c.value));
    EXPECT_EQ(image.file.writes(), 1) << typeName(c.type);
    for (const MemoryFile::Call& call : image.file.calls()) {
      // Calls other than writes are passed over; just the number, place and length of the writes
      // are fixed here.
      if (call.op != MemoryFile::Op::write) continue;
      EXPECT_EQ(call.offset, fieldFileOffset(address)) << typeName(c.type);
      EXPECT_EQ(call.count, size) << typeName(c.type);
    }
    // Compares as many bytes as the case lists, which for the movement type is one more than was
    // written: its second byte must still be 07.
    EXPECT_EQ(image.fieldBytes(unitsSection, 3, c.field, static_cast<int32_t>(c.after.size())), c.after)
        << typeName(c.type);
    EXPECT_EQ(readStored(image.target, c.type, address), c.value) << typeName(c.type);
  }
}

}  // namespace
}  // namespace tabulith
