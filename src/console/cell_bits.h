#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "console/console.h"

namespace tabulith {

// One bit for each cell of the 80 x 25 screen, cell (row - 1) * 80 +
// column - 1 as bit i % 64 of word i / 64, so that a reader can step from
// one set cell to the next and treat 64 cells at a time.
inline constexpr int screenCellCount = Console::columns * Console::rows;
inline constexpr int cellWordCount = (screenCellCount + 63) / 64;
using CellBits = std::array<uint64_t, cellWordCount>;
// The codes of all cells, in the same order.
using CellCodes = std::array<uint8_t, screenCellCount>;

inline bool testBit(const CellBits& bits, int cell) {
  return (bits[static_cast<size_t>(cell / 64)] >> (cell % 64)) & 1u;
}

// Sets (or clears) the bits of `count` cells from `first` on.
inline void setBits(CellBits& bits, int first, int count) {
  if (count <= 0) return;
  const int last = first + count - 1;
  const uint64_t head = ~uint64_t{0} << (first % 64);
  const uint64_t tail = ~uint64_t{0} >> (63 - last % 64);
  const auto firstWord = static_cast<size_t>(first / 64);
  const auto lastWord = static_cast<size_t>(last / 64);
  if (firstWord == lastWord) {
    bits[firstWord] |= head & tail;
    return;
  }
  bits[firstWord] |= head;
  for (size_t w = firstWord + 1; w < lastWord; ++w) bits[w] = ~uint64_t{0};
  bits[lastWord] |= tail;
}

inline void clearBits(CellBits& bits, int first, int count) {
  if (count <= 0) return;
  const int last = first + count - 1;
  const uint64_t head = ~uint64_t{0} << (first % 64);
  const uint64_t tail = ~uint64_t{0} >> (63 - last % 64);
  const auto firstWord = static_cast<size_t>(first / 64);
  const auto lastWord = static_cast<size_t>(last / 64);
  if (firstWord == lastWord) {
    bits[firstWord] &= ~(head & tail);
    return;
  }
  bits[firstWord] &= ~head;
  for (size_t w = firstWord + 1; w < lastWord; ++w) bits[w] = 0;
  bits[lastWord] &= ~tail;
}

// The first set bit from `from` on, or -1.
inline int nextSetBit(const CellBits& bits, int from) {
  int word = from / 64;
  if (from < 0 || word >= cellWordCount) return -1;
  uint64_t rest = bits[static_cast<size_t>(word)] & (~uint64_t{0} << (from % 64));
  while (rest == 0) {
    if (++word == cellWordCount) return -1;
    rest = bits[static_cast<size_t>(word)];
  }
  return word * 64 + std::countr_zero(rest);
}

// How many bits in a row are set from `from` on, not counting `end` or
// any after it.
inline int setBitsFrom(const CellBits& bits, int from, int end) {
  int cell = from;
  while (cell < end) {
    const uint64_t rest = bits[static_cast<size_t>(cell / 64)] >> (cell % 64);
    const int ones = std::countr_one(rest);
    const int available = 64 - cell % 64;
    cell += std::min(ones, available);
    if (ones < available) break;
  }
  return std::min(cell, end) - from;
}

// Word `word` of the cells whose codes differ between `a` and `b`.
uint64_t differingCells(const CellCodes& a, const CellCodes& b, int word);

// Word `word` of the cells of `codes` that hold `code`.
uint64_t cellsHolding(const CellCodes& codes, uint8_t code, int word);

}  // namespace tabulith
