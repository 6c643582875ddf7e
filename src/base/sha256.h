#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tabulith {

// SHA-256 (FIPS 180-4) of a few kilobytes held in memory: what a patch
// records of the tables it was made from.
using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::span<const uint8_t> bytes);

}  // namespace tabulith
