#include "console/glyph_set.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/cp437.h"
#include "base/cp437_ascii.h"

namespace tabulith {
namespace {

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
    set.glyphs_[static_cast<size_t>(code)] = oneByte(cp437AsciiStandIn(static_cast<uint8_t>(code)));
  }
  for (int code = 0; code < 256; ++code) {
    const char shape = cp437LineShape(static_cast<uint8_t>(code));
    if (shape == 0) continue;
    // Testing pair + 1 ignores an unpaired last character: with "qxl", pair 2 gives 3 < 3 and 'l'
    // is skipped.
    for (size_t pair = 0; pair + 1 < lineDrawing.size(); pair += 2) {
      const char shown = lineDrawing[pair + 1];
      // Only a printable ASCII character is ever sent.
      if (lineDrawing[pair] == shape && shown > ' ' && shown < 0x7F) {
        set.glyphs_[static_cast<size_t>(code)] = oneByte(shown, true);
        // The first usable pair wins; an unprintable one lets the search go on.
        break;
      }
    }
  }
  return set;
}

}  // namespace tabulith
