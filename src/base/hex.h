#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tabulith {

// The one hex codec of the program: file bytes in patches, dumps and
// messages, escapes of bytes that are not shown raw.

enum class HexCase { lower, upper };

// The digit of `value` (0 to 15).
char hexDigit(uint8_t value, HexCase letters = HexCase::lower);
// Appends the byte's two digits, high first.
void appendHexByte(std::string& text, uint8_t byte, HexCase letters = HexCase::lower);
// Bytes as hex in file order, "3c00"; with `spaced`, "3c 00".
std::string hexBytes(std::span<const uint8_t> bytes, bool spaced = false);
// The value of a hex digit of either case, -1 for another character.
int hexValue(char digit);

}  // namespace tabulith
