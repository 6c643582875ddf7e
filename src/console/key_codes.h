#pragma once

#include <cstdint>

namespace tabulith {

// The one-byte key codes of the PC keyboard that the console hands out. A
// character arrives as its code page 437 code; a key without a character
// arrives as 0 and then its scan code. The scan codes of the cursor keys are
// also the codes of the capital letters H, P, K, M, I, Q, G and O, which is
// why they only mean a key after the 0.
inline constexpr uint8_t keyBackspace = 8;
inline constexpr uint8_t keyEnter = 13;
inline constexpr uint8_t keyEscape = 27;
inline constexpr uint8_t keySpace = 32;

// Scan codes.
inline constexpr uint8_t keyCtrlAt = 3;
inline constexpr uint8_t keyShiftTab = 15;
inline constexpr uint8_t keyAltO = 24;
inline constexpr uint8_t keyF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t keyF6 = 64;
inline constexpr uint8_t keyHome = 71;
inline constexpr uint8_t keyUp = 72;
inline constexpr uint8_t keyPageUp = 73;
inline constexpr uint8_t keyLeft = 75;
inline constexpr uint8_t keyRight = 77;
inline constexpr uint8_t keyEnd = 79;
inline constexpr uint8_t keyDown = 80;
inline constexpr uint8_t keyPageDown = 81;
inline constexpr uint8_t keyInsert = 82;
inline constexpr uint8_t keyDelete = 83;
inline constexpr uint8_t keyF11 = 133;
inline constexpr uint8_t keyF12 = 134;

}  // namespace tabulith
