// The cell bit sets against the plain one-cell-at-a-time reading of what
// each operation means, on random sets: the word and byte tricks are where
// a fault would hide.

#include "console/cell_bits.h"

#include <gtest/gtest.h>

#include <random>

namespace tabulith {
namespace {

// Runs of 1 to 90 cells alternate, beginning with zeros. A run can be longer than a 64-bit word,
// so whole words of ones or zeros occur as well as runs that cross a word's edge.
CellBits randomBits(std::mt19937& random) {
  // Long runs of ones and of zeros, as screens have, not noise.
  CellBits bits{};
  bool on = false;
  for (int cell = 0; cell < screenCellCount;) {
    const int run = std::uniform_int_distribution<int>(1, 90)(random);
    // The last run may pass the end of the screen and is cut there: a run of 60 that begins 20
    // cells before the end sets 20.
    if (on) setBits(bits, cell, std::min(run, screenCellCount - cell));
    cell += run;
    on = !on;
  }
  return bits;
}

TEST(CellBitsTest, OperationsAgreeWithTheirCellByCellMeaning) {
  std::mt19937 random(3);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 300; ++round) {
    const CellBits bits = randomBits(random);
    const int from = pick(0, screenCellCount - 1);
    // The range is half open: end may equal from, an empty range, or lie one past the last cell.
    const int end = pick(from, screenCellCount);

    // The search goes on to the end of the screen, not to end, and -1 means that no bit is set
    // from there on.
    int next = -1;
    for (int cell = from; cell < screenCellCount && next < 0; ++cell) {
      if (testBit(bits, cell)) next = cell;
    }
    ASSERT_EQ(nextSetBit(bits, from), next) << "round " << round << " from " << from;

    // The run counts from the cell itself, so it is 0 when that cell's bit is clear, and it stops
    // at end even if more ones follow.
    int ones = 0;
    while (from + ones < end && testBit(bits, from + ones)) ++ones;
    ASSERT_EQ(setBitsFrom(bits, from, end), ones) << "round " << round << " from " << from << " to " << end;

    CellBits set = bits;
    CellBits cleared = bits;
    // The third argument is a number of cells, not an end position.
    setBits(set, from, end - from);
    clearBits(cleared, from, end - from);
    for (int cell = 0; cell < screenCellCount; ++cell) {
      // Cells outside the range must keep their old bit in both results, which catches a mask that
      // is one bit too wide.
      const bool inside = cell >= from && cell < end;
      ASSERT_EQ(testBit(set, cell), inside || testBit(bits, cell)) << "round " << round << " cell " << cell;
      ASSERT_EQ(testBit(cleared, cell), !inside && testBit(bits, cell)) << "round " << round << " cell " << cell;
    }
  }
  CellBits none{};
  EXPECT_EQ(nextSetBit(none, 0), -1);
  // One past the last cell is a valid start and finds nothing.
  EXPECT_EQ(nextSetBit(none, screenCellCount), -1);
}

TEST(CellBitsTest, DifferingAndHoldingCellsFindEveryByte) {
  std::mt19937 random(9);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 300; ++round) {
    CellCodes a{};
    // About a quarter of the codes are forced to be blanks, so the search for a held code has many
    // hits to find.
    for (auto& code : a) code = static_cast<uint8_t>(pick(0, 3) == 0 ? ' ' : pick(0, 255));
    CellCodes b = a;
    // A few changes, any value including those one bit off.
    for (int change = pick(0, 40); change > 0; --change) {
      auto& code = b[static_cast<size_t>(pick(0, screenCellCount - 1))];
      // Half the changes flip a single bit, such as 0x20 to 0x21. The others may draw the old
      // value again, so the expected bits are worked out from the arrays and not from the changes
      // made.
      code = static_cast<uint8_t>(pick(0, 1) ? code ^ (1u << pick(0, 7)) : pick(0, 255));
    }
    for (int word = 0; word < cellWordCount; ++word) {
      uint64_t expected = 0;
      // Cell 70 is bit 6 of word 1. Should the last word reach past the screen, its surplus bits
      // must be 0.
      for (int k = 0; k < 64 && word * 64 + k < screenCellCount; ++k) {
        const auto cell = static_cast<size_t>(word * 64 + k);
        if (a[cell] != b[cell]) expected |= uint64_t{1} << k;
      }
      ASSERT_EQ(differingCells(a, b, word), expected) << "round " << round << " word " << word;
      uint64_t blanks = 0;
      for (int k = 0; k < 64 && word * 64 + k < screenCellCount; ++k) {
        if (b[static_cast<size_t>(word * 64 + k)] == ' ') blanks |= uint64_t{1} << k;
      }
      ASSERT_EQ(cellsHolding(b, ' ', word), blanks) << "round " << round << " word " << word;
    }
  }
}

}  // namespace
}  // namespace tabulith
