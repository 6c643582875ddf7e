#include "console/cell_bits.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulith {

namespace {

// The cells of `word` that exist (the last word is not full).
uint64_t existingCells(int word) {
  const int count = std::min(64, screenCellCount - word * 64);
  return count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

#if defined(__SSE2__)

static_assert(screenCellCount % 16 == 0, "every word, the last one too, is whole groups of sixteen cells");

// The cells of `word` that hold the same code in `a` and in `b` (or, with
// `b` null, that hold `code`), sixteen at a time.
uint64_t equalCells(const uint8_t* a, const uint8_t* b, uint8_t code, int word) {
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

uint64_t equalCells(const uint8_t* a, const uint8_t* b, uint8_t code, int word) {
  const int first = word * 64;
  const int count = std::min(64, screenCellCount - first);
  uint64_t bits = 0;
  for (int k = 0; k < count; ++k) {
    if (a[first + k] == (b ? b[first + k] : code)) bits |= uint64_t{1} << k;
  }
  return bits;
}

#endif

}  // namespace

uint64_t differingCells(const CellCodes& a, const CellCodes& b, int word) {
  return ~equalCells(a.data(), b.data(), 0, word) & existingCells(word);
}

uint64_t cellsHolding(const CellCodes& codes, uint8_t code, int word) {
  return equalCells(codes.data(), nullptr, code, word) & existingCells(word);
}

}  // namespace tabulith
