// The hex codec and the counted nouns that every message uses.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/hex.h"
#include "base/message.h"

namespace tabulith {
namespace {

// The high digit comes first, so the first digit times 16 plus the second must give the byte
// again. The text is fresh in each round because appendHexByte adds to what is there.
TEST(Hex, EveryByteGoesToTwoDigitsAndBackInEitherCase) {
  for (int byte = 0; byte < 256; ++byte) {
    for (HexCase letters : {HexCase::lower, HexCase::upper}) {
      std::string text;
      appendHexByte(text, static_cast<uint8_t>(byte), letters);
      ASSERT_EQ(text.size(), 2u);
      EXPECT_EQ(hexValue(text[0]) * 16 + hexValue(text[1]), byte) << text;
    }
  }
  std::string upper;
  appendHexByte(upper, 0xAB, HexCase::upper);
  EXPECT_EQ(upper, "AB");
  const std::array<uint8_t, 3> bytes = {0x3c, 0x00, 0xfe};
  EXPECT_EQ(hexBytes(bytes), "3c00fe");
  EXPECT_EQ(hexBytes(bytes, true), "3c 00 fe");
  EXPECT_EQ(hexBytes({}), "");
}

TEST(Hex, OnlyHexDigitsHaveAValue) {
  // Most of these are the direct neighbours of the digit ranges, such as '/' and ':' around 0 to
  // 9. The explicit length keeps the NUL, at which the string would otherwise end.
  for (char c : std::string("gG/:@`\x7f \0", 10)) EXPECT_EQ(hexValue(c), -1) << int(c);
  EXPECT_EQ(hexValue('f'), 15);
  EXPECT_EQ(hexValue('F'), 15);
  EXPECT_EQ(hexValue('9'), 9);
}

TEST(Message, CountsTakeTheirNounsPlural) {
  EXPECT_EQ(counted(0, "change"), "0 changes");
  EXPECT_EQ(counted(1, "change"), "1 change");
  EXPECT_EQ(counted(2, "problem"), "2 problems");
  EXPECT_EQ(plural(1, "bit"), "bit");
  EXPECT_EQ(plural(7, "bit"), "bits");
}

}  // namespace
}  // namespace tabulith
