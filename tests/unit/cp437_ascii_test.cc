#include "base/cp437_ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulith {
namespace {

TEST(Cp437Ascii, EveryCodeIsOnePrintableAsciiCharacter) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char shown = cp437AsciiStandIn(static_cast<uint8_t>(code));
    EXPECT_GE(shown, ' ');
    EXPECT_LT(shown, 0x7F);
    // Printable ASCII has to stand for itself, so plain text passes through unchanged.
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(shown, static_cast<char>(code));
    }
  }
}

// Codes picked from every part of the page, with the characters read off
// their glyphs by hand.
TEST(Cp437Ascii, EachGlyphByItsClosestCharacter) {
  struct Case {
    uint8_t code;
    char standIn;
    char shape;
  };
  const Case cases[] = {
      {0x00, ' ', 0},   {0x01, 'o', 0},   {0x1B, '<', 0},   {0x7F, '^', 0},   {0x80, 'C', 0},   {0x82, 'e', 0},
      {0x9B, 'c', 0},   {0x9C, 'L', 0},   {0xA8, '?', 0},   {0xB0, '#', 0},   {0xB3, '|', 'x'}, {0xB4, '+', 'u'},
      {0xBB, '+', 'k'}, {0xBC, '+', 'j'}, {0xBE, '+', 'j'}, {0xC4, '-', 'q'}, {0xC5, '+', 'n'}, {0xC9, '+', 'l'},
      {0xCD, '=', 'q'}, {0xBA, '|', 'x'}, {0xDA, '+', 'l'}, {0xD9, '+', 'j'}, {0xDB, '#', 0},   {0xE1, 'B', 0},
      {0xE3, 'p', 0},   {0xF1, '+', 0},   {0xFF, ' ', 0},   {'A', 'A', 0},    {'~', '~', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(cp437AsciiStandIn(c.code), c.standIn);
    EXPECT_EQ(cp437LineShape(c.code), c.shape);
  }
  int boxCodes = 0;
  for (int code = 0; code < 256; ++code) boxCodes += cp437LineShape(static_cast<uint8_t>(code)) != 0;
  // Codes 179 to 218 are the box-drawing block, 40 in all; 0xDB lies beyond it and has no shape.
  EXPECT_EQ(boxCodes, 218 - 179 + 1);
}

}  // namespace
}  // namespace tabulith
