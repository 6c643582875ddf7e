#include "console/glyph_set.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/cp437.h"

namespace tabulith {
namespace {

// The closest ASCII character of each code that is not printable ASCII
// itself: 0 to 31, 127, and 128 to 255 (letters without their accents,
// Greek letters as the Latin ones they look like, signs as the nearest
// ASCII sign, shades and blocks as '#'). The box-drawing codes 179 to 218
// are left as '.' here: they come from boxShapes.
constexpr std::string_view lowStandIns = " oo*****#o#*****><|!PS-|^v><L-^v";
constexpr char houseStandIn = '^';
constexpr std::string_view highStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###........................................#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(lowStandIns.size() == 32 && highStandIns.size() == 128);

// The box-drawing codes 179 to 218 by shape, as the VT100 line-drawing
// letters: 'x' vertical, 'q' horizontal, 'l' 'k' 'm' 'j' the top left, top
// right, bottom left and bottom right corners, 't' 'u' 'w' 'v' the tees
// pointing right, left, down and up, 'n' the cross.
constexpr uint8_t firstBoxCode = 179;
constexpr std::string_view boxShapes = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr uint8_t doubleHorizontal = 205;

char boxStandIn(uint8_t code, char shape) {
  if (shape == 'x') return '|';
  if (shape == 'q') return code == doubleHorizontal ? '=' : '-';
  return '+';
}

GlyphSet::Glyph oneByte(char ch, bool lineDrawing = false) {
  GlyphSet::Glyph g;
  g.bytes[0] = ch;
  g.length = 1;
  g.lineDrawing = lineDrawing;
  return g;
}

}  // namespace

GlyphSet GlyphSet::utf8() {
  GlyphSet set;
  std::string bytes;
  for (int code = 0; code < 256; ++code) {
    bytes.clear();
    // Code page 437 lies below U+10000: at most longestGlyph bytes.
    appendCp437Glyph(bytes, static_cast<uint8_t>(code));
    Glyph& g = set.glyphs_[static_cast<size_t>(code)];
    g.length = static_cast<uint8_t>(std::min(bytes.size(), longestGlyph));
    std::memcpy(g.bytes.data(), bytes.data(), g.length);
  }
  return set;
}

GlyphSet GlyphSet::ascii(std::string_view lineDrawing) {
  GlyphSet set;
  for (int code = 0; code < 256; ++code) {
    char ch = code < 32    ? lowStandIns[static_cast<size_t>(code)]
              : code < 127 ? static_cast<char>(code)
              : code == 127 ? houseStandIn
                            : highStandIns[static_cast<size_t>(code - 128)];
    set.glyphs_[static_cast<size_t>(code)] = oneByte(ch);
  }
  for (size_t i = 0; i < boxShapes.size(); ++i) {
    const auto code = static_cast<uint8_t>(firstBoxCode + i);
    const char shape = boxShapes[i];
    set.glyphs_[code] = oneByte(boxStandIn(code, shape));
    for (size_t pair = 0; pair + 1 < lineDrawing.size(); pair += 2) {
      const char shown = lineDrawing[pair + 1];
      // Only a printable ASCII character is ever sent.
      if (lineDrawing[pair] == shape && shown > ' ' && shown < 0x7F) {
        set.glyphs_[code] = oneByte(shown, true);
        break;
      }
    }
  }
  return set;
}

bool environmentLocaleIsUtf8() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;  // a locale that is not installed: C
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(locale);
  return utf8;
}

}  // namespace tabulith
