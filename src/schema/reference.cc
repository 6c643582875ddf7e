/*
 * Converts a pointer of the game file between its four stored bytes, a Reference and a file
 * offset, and puts it into words. A stored value goes from readRefAt through refToOffset to
 * checkedRefOffset or refText; a new one goes from offsetToRef to writeRefAt.
 */
#include "schema/reference.h"

#include "schema/field_codec.h"
#include "schema/game_file.h"

#include "base/hex.h"

namespace tabulith {

namespace {

bool isNull(Reference ref) { return ref == nullReference; }

}  // namespace

Reference readRefAt(TargetFile& target, int32_t offset) {
  uint8_t bytes[4];
  target.readBytesAt(offset, bytes, 4);
  return decode(FieldStorage::reference, bytes).reference;
}

FileResult writeRefAt(TargetFile& target, Reference value, int32_t offset) {
  StoredValue stored;
  stored.reference = value;
  uint8_t bytes[4] = {};
  encode(FieldStorage::reference, stored, bytes);
  return target.writeBytesAt(offset, bytes, 4);
}

Reference offsetToRef(int32_t offset) {
  if (offset == 0) return nullReference;
  // Offset 272 (0x110) plus 0xEC8500 is 0xEC8610, which under the kept top byte gives 32 EC 86 10.
  uint32_t s = static_cast<uint32_t>(offset) + referenceBaseLow;
  return Reference{
      {referenceBase.b[0], static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)}};
}

int32_t checkedRefOffset(TargetFile& target, Reference ref) {
  int32_t offset = isNull(ref) ? 0 : refToOffset(ref);
  if (offset < 0) return -1;
  return target.targetSize() >= offset ? offset : -1;
}

Text refText(TargetFile& target, Reference ref) {
  int32_t offset = refToOffset(ref);
  // Tested before the offset is used: four zero bytes minus the base come out negative, so null
  // would read as "<invalid ref>".
  if (isNull(ref)) return "<no reference>";
  if (offset > 0) return readZString(target, offset);
  return "<invalid ref>";
}

Text hexByte(uint8_t value) {
  Text text;
  text.append(static_cast<uint8_t>(hexDigit(static_cast<uint8_t>(value >> 4), HexCase::upper)));
  text.append(static_cast<uint8_t>(hexDigit(value, HexCase::upper)));
  return text;
}

Text refHex(Reference ref) {
  Text text;
  for (uint8_t byte : ref.b) {
    text += hexByte(byte);
    text.append(' ');
  }
  return text;
}

}  // namespace tabulith
