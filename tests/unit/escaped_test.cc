#include "base/escaped.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulith {
namespace {

// Every byte on its own: printable ASCII as itself (a backslash and a
// double quote behind a backslash), every other byte, DEL and the bytes
// from 0x80 on included (alone, none is a UTF-8 character), as \xNN.
TEST(Escaped, EveryByteAloneIsPrintableAsciiOrWrittenInHex) {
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
}

// Valid UTF-8 stays as it is; controls, in ASCII or as UTF-8, and bytes of
// no valid character are escaped, each byte on its own.
TEST(Escaped, ValidUtf8StaysAndControlsAndInvalidBytesAreEscaped) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"DEL",
       "a\x7F"
       "b",
       "a\\x7Fb"},
      {"C0 controls", "c\x1b]0;owned\a\x1b[2J", "c\\x1B]0;owned\\x07\\x1B[2J"},
      {"NUL", std::string("\0z", 2), "\\x00z"},
      {"two-byte letters", "\xC3\x89lite Zo\xC3\xAB D\xC3\xBCnen.EXE", "\xC3\x89lite Zo\xC3\xAB D\xC3\xBCnen.EXE"},
      {"the first after C1", "\xC2\xA0", "\xC2\xA0"},
      {"three bytes", "\xE2\x95\x9B", "\xE2\x95\x9B"},
      {"the last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"the last character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"CSI in UTF-8",
       "\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},
      {"the first C1", "\xC2\x80", "\\xC2\\x80"},
      {"the last C1", "\xC2\x9F", "\\xC2\\x9F"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"an overlong three-byte", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"an overlong four-byte", "\xF0\x80\x80\xAF", "\\xF0\\x80\\x80\\xAF"},
      {"an overlong letter", "\xE0\x83\xA9", "\\xE0\\x83\\xA9"},
      {"an overlong euro sign", "\xF0\x82\x82\xAC", "\\xF0\\x82\\x82\\xAC"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"cut short at the end", "x\xE2\x95", "x\\xE2\\x95"},
      {"cut short by ASCII", "\xE2\x95z\xC3\xA9", "\\xE2\\x95z\xC3\xA9"},
      {"a lone continuation byte", "\x9B\xC3\xA9", "\\x9B\xC3\xA9"},
      {"a quote beside a letter", "\"\xC3\xA9\\", "\\\"\xC3\xA9\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(escaped(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace tabulith
