#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "target/target_file.h"

namespace tabulith {

// A stored reference as four bytes, b[0] the most significant. In the file
// it is little-endian: b[3] at the field's offset, b[0] three bytes later.
struct Reference {
  std::array<uint8_t, 4> b{};
  friend bool operator==(const Reference&, const Reference&) = default;
};

// A stored value V points at file offset V - referenceBase; the null
// reference (four zero bytes) points at nothing.
inline constexpr Reference referenceBase{{0x32, 0xEC, 0x85, 0x00}};
inline constexpr Reference nullReference{{0, 0, 0, 0}};
// The low three bytes of referenceBase: offsetToRef adds them to an offset
// and keeps the top byte.
inline constexpr uint32_t referenceBaseLow =
    (uint32_t{referenceBase.b[1]} << 16) | (uint32_t{referenceBase.b[2]} << 8) | referenceBase.b[3];
// The largest offset offsetToRef can encode with its top byte kept, 1276671.
inline constexpr int32_t maxReferenceOffset = static_cast<int32_t>(0xFFFFFFu - referenceBaseLow);

// The reference stored at `offset`, in one read.
Reference readRefAt(TargetFile& target, int32_t offset);
// All four bytes in one write, so a failure cannot leave half a reference.
[[nodiscard]] FileResult writeRefAt(TargetFile& target, Reference value, int32_t offset);

// V - referenceBase as a signed 32-bit number; the file is not consulted.
// Inline: a display turns every reference of both tables into an offset.
inline int32_t refToOffset(Reference ref) {
  auto stored = [](Reference r) {
    return (uint32_t{r.b[0]} << 24) | (uint32_t{r.b[1]} << 16) | (uint32_t{r.b[2]} << 8) | r.b[3];
  };
  return static_cast<int32_t>(stored(ref) - stored(referenceBase));
}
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
