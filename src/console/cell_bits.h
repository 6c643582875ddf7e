#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "console/console.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  const auto i = static_cast<unsigned>(cell);
  return (bits[i / 64] >> (i % 64)) & 1u;
}

// Calls change(word, mask) for each word holding some of the bits of
// `count` cells from `first` on, `mask` being those bits.
template <typename Change>
inline void forCells(int first, int count, Change change) {
  if (count <= 0) return;
  const auto from = static_cast<unsigned>(first);
  const auto last = from + static_cast<unsigned>(count) - 1;
  const uint64_t head = ~uint64_t{0} << (from % 64);
  const uint64_t tail = ~uint64_t{0} >> (63 - last % 64);
  if (from / 64 == last / 64) {
    change(from / 64, head & tail);
    return;
  }
  change(from / 64, head);
  for (unsigned w = from / 64 + 1; w < last / 64; ++w) change(w, ~uint64_t{0});
  change(last / 64, tail);
}

// Sets (or clears) the bits of `count` cells from `first` on.
inline void setBits(CellBits& bits, int first, int count) {
  forCells(first, count, [&bits](unsigned word, uint64_t mask) { bits[word] |= mask; });
}

inline void clearBits(CellBits& bits, int first, int count) {
  forCells(first, count, [&bits](unsigned word, uint64_t mask) { bits[word] &= ~mask; });
}

// The first set bit from `from` on, or -1.
inline int nextSetBit(const CellBits& bits, int from) {
  if (from < 0 || from >= cellWordCount * 64) return -1;
  auto word = static_cast<unsigned>(from) / 64;
  uint64_t rest = bits[word] & (~uint64_t{0} << (static_cast<unsigned>(from) % 64));
  while (rest == 0) {
    if (++word == cellWordCount) return -1;
    rest = bits[word];
  }
  return static_cast<int>(word * 64) + std::countr_zero(rest);
}

// How many bits in a row are set from `from` on, not counting `end` or
// any after it.
inline int setBitsFrom(const CellBits& bits, int from, int end) {
  auto cell = static_cast<unsigned>(from);
  const auto stop = static_cast<unsigned>(end);
  while (cell < stop) {
    const uint64_t rest = bits[cell / 64] >> (cell % 64);
    const auto ones = static_cast<unsigned>(std::countr_one(rest));
    const unsigned available = 64 - cell % 64;
    cell += std::min(ones, available);
    if (ones < available) break;
  }
  return static_cast<int>(std::min(cell, stop)) - from;
}

namespace cellBitsDetail {

// The cells of `word` that exist (the last word is not full).
inline uint64_t existingCells(int word) {
  const int count = std::min(64, screenCellCount - word * 64);
  return count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

#if defined(__SSE2__)

static_assert(screenCellCount % 16 == 0, "every word, the last one too, is whole groups of sixteen cells");

// The cells of `word` that hold the same code in `a` and in `b` (or, with
// `b` null, that hold `code`), sixteen at a time.
inline uint64_t equalCells(const uint8_t* a, const uint8_t* b, uint8_t code, int word) {
  const int first = word * 64;
  const int count = std::min(64, screenCellCount - first);
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(code));
  uint64_t bits = 0;
  for (int part = 0; part < count; part += 16) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + first + part));
    const __m128i right = b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + first + part)) : pattern;
    const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(left, right)));
    bits |= uint64_t{equal} << part;
  }
  return bits;
}

#else

inline uint64_t equalCells(const uint8_t* a, const uint8_t* b, uint8_t code, int word) {
  const int first = word * 64;
  const int count = std::min(64, screenCellCount - first);
  uint64_t bits = 0;
  for (int k = 0; k < count; ++k) {
    if (a[first + k] == (b ? b[first + k] : code)) bits |= uint64_t{1} << k;
  }
  return bits;
}

#endif

}  // namespace cellBitsDetail

// Word `word` of the cells whose codes differ between `a` and `b`. Inline,
// as the encoder asks it for every word of every frame.
inline uint64_t differingCells(const CellCodes& a, const CellCodes& b, int word) {
  return ~cellBitsDetail::equalCells(a.data(), b.data(), 0, word) & cellBitsDetail::existingCells(word);
}

// Word `word` of the cells of `codes` that hold `code`.
inline uint64_t cellsHolding(const CellCodes& codes, uint8_t code, int word) {
  return cellBitsDetail::equalCells(codes.data(), nullptr, code, word) & cellBitsDetail::existingCells(word);
}

}  // namespace tabulith
