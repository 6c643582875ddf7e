#include "console/cp437.h"

#include <gtest/gtest.h>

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

TEST(Cp437Test, KnownGlyphs) {
  struct Glyph {
    uint8_t code;
    char32_t cp;
  };
  const Glyph glyphs[] = {
      {0, 0x0020},   {1, 0x263A},   {2, 0x263B},   {7, 0x2022},   {8, 0x25D8},
      {10, 0x25D9},  {13, 0x266A},  {27, 0x2190},  {31, 0x25BC},  {65, 'A'},
      {127, 0x2302}, {128, 0x00C7}, {130, 0x00E9}, {158, 0x20A7}, {176, 0x2591},
      {179, 0x2502}, {186, 0x2551}, {196, 0x2500}, {201, 0x2554}, {205, 0x2550},
      {219, 0x2588}, {225, 0x00DF}, {227, 0x03C0}, {230, 0x00B5}, {249, 0x2219},
      {250, 0x00B7}, {254, 0x25A0}, {255, 0x00A0},
  };
  for (const Glyph& g : glyphs) {
    EXPECT_EQ(cp437ToUnicode(g.code), g.cp) << int{g.code};
  }
}

TEST(Cp437Test, TypedControlsAndStrangersHaveNoCode) {
  for (char32_t cp : {0x00u, 0x01u, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu, 0x20ACu, 0x2713u, 0x1F600u,
                      0x110000u}) {
    EXPECT_EQ(unicodeToCp437(cp), std::nullopt) << std::hex << static_cast<uint32_t>(cp);
  }
  EXPECT_EQ(unicodeToCp437(U' '), 32);
  EXPECT_EQ(unicodeToCp437(U'~'), 126);
}

}  // namespace
}  // namespace tabulith
