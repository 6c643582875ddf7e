/*
 * Turns bytes into hex digits and single digits back into values; hexBytes builds on
 * appendHexByte, which builds on hexDigit.
 */
#include "base/hex.h"

namespace tabulith {

char hexDigit(uint8_t value, HexCase letters) {
  constexpr char lower[] = "0123456789abcdef";
  constexpr char upper[] = "0123456789ABCDEF";
  // The mask drops the high four bits, so appendHexByte can pass a whole byte for its low digit:
  // 0x3c gives 'c'.
  return (letters == HexCase::lower ? lower : upper)[value & 0x0F];
}

void appendHexByte(std::string& text, uint8_t byte, HexCase letters) {
  text += hexDigit(static_cast<uint8_t>(byte >> 4), letters);
  text += hexDigit(byte, letters);
}

std::string hexBytes(std::span<const uint8_t> bytes, bool spaced) {
  std::string text;
  for (uint8_t byte : bytes) {
    if (spaced && !text.empty()) text += ' ';
    appendHexByte(text, byte);
  }
  return text;
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace tabulith
