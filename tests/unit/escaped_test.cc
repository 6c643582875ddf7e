#include "base/escaped.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulith {
namespace {

// Every byte on its own: printable ASCII as itself (a backslash and a
// double quote behind a backslash), every other byte, DEL and the C1 range
// included, as \xNN.
TEST(Escaped, EveryByteIsPrintableAsciiOrWrittenInHex) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string byte(1, static_cast<char>(code));
    std::string expected;
    if (code == '\\' || code == '"') {
      expected = "\\" + byte;
    } else if (code >= 0x20 && code <= 0x7E) {
      expected = byte;
    } else {
      expected = std::string("\\x") + digits[code >> 4] + digits[code & 15];
    }
    EXPECT_EQ(escaped(byte), expected);
  }
  EXPECT_EQ(escaped("a\x7F"
                    "b"),
            "a\\x7Fb");
  EXPECT_EQ(escaped("c\x1b]0;owned\a\x1b[2J"), "c\\x1B]0;owned\\x07\\x1B[2J");
  EXPECT_EQ(escaped("\xE2\x95\x9B"), "\\xE2\\x95\\x9B");
  EXPECT_EQ(escaped(std::string("\0z", 2)), "\\x00z");
}

}  // namespace
}  // namespace tabulith
