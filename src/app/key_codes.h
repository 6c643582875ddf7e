#pragma once

#include <cstdint>

namespace tabulith {

// The key codes that the dispatch and the editors act on. A key without a
// character arrives as 0 and then one of the scan codes below, which are
// also the codes of the capital letters H, P, K, M, I, Q, G and O.
inline constexpr uint8_t keyUp = 72;
inline constexpr uint8_t keyDown = 80;
inline constexpr uint8_t keyLeft = 75;
inline constexpr uint8_t keyRight = 77;
inline constexpr uint8_t keySpace = 32;
inline constexpr uint8_t keyEnter = 13;
inline constexpr uint8_t keyEscape = 27;
inline constexpr uint8_t keyBackspace = 8;
inline constexpr uint8_t keyPageUp = 73;
inline constexpr uint8_t keyPageDown = 81;
inline constexpr uint8_t keyHome = 71;
inline constexpr uint8_t keyEnd = 79;

// Left in currentKey to end the main loop.
inline constexpr uint8_t stopKey = 255;

}  // namespace tabulith
