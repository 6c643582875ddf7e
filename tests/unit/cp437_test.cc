#include "base/cp437.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tabulith {
namespace {

// Decodes one UTF-8 character that makes up all of `bytes`; 0xFFFFFFFF if
// the bytes are anything else.
char32_t decodeSingle(const std::string& bytes) {
  constexpr char32_t bad = 0xFFFFFFFF;
  if (bytes.empty()) return bad;
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  size_t length = b(0) < 0x80 ? 1 : b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC0 ? 2 : 0;
  if (length == 0 || bytes.size() != length) return bad;
  char32_t cp = length == 1 ? b(0) : b(0) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return bad;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  return cp;
}

TEST(Cp437Test, EveryCodeIsAVisibleGlyphThatMapsBack) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t cp = cp437ToUnicode(static_cast<uint8_t>(code));
    // No control code of any kind may reach the terminal.
    EXPECT_GE(cp, 0x20u);
    EXPECT_NE(cp, 0x7Fu);
    EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F);

    std::string utf8;
    appendCp437Glyph(utf8, static_cast<uint8_t>(code));
    EXPECT_EQ(decodeSingle(utf8), cp);

    // Codes 0 and 32 share the blank; every other glyph is one code's alone.
    EXPECT_EQ(unicodeToCp437(cp), code == 0 ? 32 : code);
  }
}

// The whole table against cp437_glyphs.txt beside this file, written from
// another source (see its head): the code point and the UTF-8 bytes of
// every code.
TEST(Cp437Test, EveryGlyphMatchesTheIndependentTable) {
  std::string path(__FILE__);
  path = path.substr(0, path.rfind('/') + 1) + "cp437_glyphs.txt";
  std::ifstream file(path);
  ASSERT_TRUE(file) << "cannot read " << path;
  std::string line;
  int codes = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int code = -1;
    std::string point;
    ASSERT_TRUE(fields >> code >> point) << line;
    ASSERT_EQ(code, codes) << "the table is out of order at: " << line;
    const size_t glyphAt = line.rfind('\t') + 1;
    const std::string glyph = line.substr(glyphAt);
    ASSERT_EQ(point.substr(0, 2), "U+") << line;
    const auto expected = static_cast<char32_t>(std::stoul(point.substr(2), nullptr, 16));
    EXPECT_EQ(static_cast<uint32_t>(cp437ToUnicode(static_cast<uint8_t>(code))), static_cast<uint32_t>(expected))
        << "code " << code;
    std::string utf8;
    appendCp437Glyph(utf8, static_cast<uint8_t>(code));
    EXPECT_EQ(utf8, glyph) << "code " << code;
    ++codes;
  }
  EXPECT_EQ(codes, 256);
}

TEST(Cp437Test, TypedControlsAndStrangersHaveNoCode) {
  for (char32_t cp : {0x00u, 0x01u, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu, 0x20ACu, 0x2713u, 0x1F600u, 0x110000u}) {
    EXPECT_EQ(unicodeToCp437(cp), std::nullopt) << std::hex << static_cast<uint32_t>(cp);
  }
  EXPECT_EQ(unicodeToCp437(U' '), 32);
  EXPECT_EQ(unicodeToCp437(U'~'), 126);
}

}  // namespace
}  // namespace tabulith
