#pragma once

#include <cstdint>

#include "base/text.h"
#include "target/target_file.h"

namespace tabulith {

// A stored value V points at file offset V - referenceBase; the null
// reference (four zero bytes) points at nothing.
inline constexpr Reference referenceBase{{0x32, 0xEC, 0x85, 0x00}};
inline constexpr Reference nullReference{{0, 0, 0, 0}};
// The largest offset offsetToRef can encode with its top byte at 32.
inline constexpr int32_t maxReferenceOffset = 1276671;

// V - referenceBase as a signed 32-bit number; the file is not consulted.
int32_t refToOffset(Reference ref);
// 0 gives the null reference; 1 to maxReferenceOffset convert exactly.
// Beyond that the carry into the top byte is dropped (the top byte stays 32).
Reference offsetToRef(int32_t offset);
// 0 for the null reference (and for referenceBase), -1 for one that does
// not point inside the file, the offset otherwise (the file size included).
int32_t checkedRefOffset(TargetFile& target, Reference ref);
// The text pointed to, "<no reference>" or "<invalid ref>".
Text refText(TargetFile& target, Reference ref);
// "32 EC 86 10 ": the bytes most significant first, each followed by a blank.
Text refHex(Reference ref);
Text hexByte(uint8_t value);

}  // namespace tabulith
