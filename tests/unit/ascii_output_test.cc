#include "cli/ascii_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tabulith {
namespace {

// Writes `pieces` one write each, then finishes.
std::string throughAscii(const std::vector<std::string>& pieces) {
  std::ostringstream target;
  {
    AsciiOutput ascii(target);
    for (const std::string& piece : pieces) ascii << piece;
    ascii.finish();
    EXPECT_TRUE(ascii.good());
  }
  return target.str();
}

TEST(AsciiOutput, EachCharacterAsItsStandIn) {
  struct Case {
    std::vector<std::string> pieces;
    std::string out;
  };
  const Case cases[] = {
      {{"plain ASCII,\r\n\tas it is~"}, "plain ASCII,\r\n\tas it is~"},
      // Glyphs of code page 437 as the editor's screen shows them in ASCII.
      {{"\u255b31m \u2554\u2550\u2557 \u2502 \u00e9\u00c7 \u2190\u2302 \u03c0 \u2591"}, "+31m +=+ | eC <^ p #"},
      // A character cut over writes, byte by byte.
      {{"a\xe2", "\x95",
        "\x9b"
        "b"},
       "a+b"},
      {{"\xc3", "\xa9"}, "e"},
      // Characters that are no glyph, and bytes that are no character.
      {{"\u20ac \U0001F600"}, "? ?"},
      {{"\x9b"
        "31m"},
       "?31m"},
      {{"\xe2\x95"
        "x"},
       "?x"},
      {{"\xff\xfe"}, "??"},
      {{"end\xe2\x95"}, "end?"},  // left incomplete: finish() ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const std::string out = throughAscii(c.pieces);
    EXPECT_EQ(out, c.out);
    for (char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
  }
}

TEST(AsciiOutput, AFailedTargetFailsTheStream) {
  std::ostringstream target;
  target.setstate(std::ios::badbit);
  AsciiOutput ascii(target);
  ascii << "text" << std::flush;
  EXPECT_FALSE(ascii.good());
}

}  // namespace
}  // namespace tabulith
