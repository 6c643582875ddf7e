#include "console/cell_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tabulith {

namespace {

static_assert(std::endian::native == std::endian::little, "a group of eight cells is read as one word, cell k as byte k");

uint64_t loadGroup(const CellCodes& codes, int cell) {
  uint64_t group = 0;
  std::memcpy(&group, codes.data() + cell, sizeof group);
  return group;
}

// One bit for each byte of `group` that is not zero, byte k as bit k.
uint64_t nonZeroBytes(uint64_t group) {
  // The low bit of each byte set where the byte is not zero, then those
  // eight bits gathered into the top byte by one multiplication (no two of
  // the products overlap, so nothing carries).
  group |= group >> 4;
  group |= group >> 2;
  group |= group >> 1;
  group &= 0x0101010101010101u;
  return (group * 0x0102040810204080u) >> 56;
}

template <typename Group>
uint64_t byGroups(int word, Group bitsOfGroup) {
  const int first = word * 64;
  const int count = std::min(64, screenCellCount - first);
  uint64_t bits = 0;
  for (int group = 0; group < count; group += 8) bits |= bitsOfGroup(first + group) << group;
  return bits;
}

}  // namespace

uint64_t differingCells(const CellCodes& a, const CellCodes& b, int word) {
  // Most words compared hold the same codes in both.
  const int first = word * 64;
  if (std::memcmp(a.data() + first, b.data() + first, static_cast<size_t>(std::min(64, screenCellCount - first))) == 0) {
    return 0;
  }
  return byGroups(word, [&](int cell) { return nonZeroBytes(loadGroup(a, cell) ^ loadGroup(b, cell)); });
}

}  // namespace tabulith
