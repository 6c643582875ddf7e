#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema/game_file.h"
#include "target/target_file.h"

namespace tabulith {

// Where the two tables lie in DUNE2.EXE, each as its first byte and one past
// its last. Written out here rather than taken from the catalogs, so a test
// that holds writes to them also catches a catalog that miscounts.
inline constexpr int32_t structuresTableStart = 193930;
inline constexpr int32_t structuresTableEnd = 195754;
inline constexpr int32_t unitsTableStart = 195760;
inline constexpr int32_t unitsTableEnd = 198190;

// The shortest file that passes the version check: it ends with the 0 after
// the signature's nine letters.
inline constexpr int32_t minimalTargetSize = signatureOffset + 10;

// The first offset outside both tables where the two images differ, or
// where only one of them has a byte; -1 when there is none.
int32_t firstChangeOutsideTables(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);

}  // namespace tabulith
