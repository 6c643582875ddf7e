/*
 * Builds texts character by character through Text::append, so a result that would pass 255
 * characters is cut there.
 */
#include "base/text.h"

namespace tabulith {

// A zero or negative count gives an empty text.
Text repeated(uint8_t ch, int count) {
  Text result;
  for (int i = 0; i < count; ++i) result.append(ch);
  return result;
}

Text intToText(int32_t value) {
  // Work on the magnitude as unsigned so that -2147483648 needs no special case.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Ten digits hold the largest magnitude, 2147483648.
  char digits[10];
  int count = 0;
  // Digits come out lowest first, so 120 is stored as 0, 2, 1 and read backwards below; the body
  // runs once even for zero, giving "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Text result;
  if (value < 0) result.append('-');
  while (count > 0) result.append(static_cast<uint8_t>(digits[--count]));
  return result;
}

Text upperCase(const Text& text) {
  Text result;
  for (int i = 0; i < text.length(); ++i) {
    uint8_t c = text[i];
    result.append(c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c);
  }
  return result;
}

Text lowerCase(const Text& text) {
  Text result;
  for (int i = 0; i < text.length(); ++i) {
    uint8_t c = text[i];
    result.append(c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c);
  }
  return result;
}

}  // namespace tabulith
