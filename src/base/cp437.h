#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tabulith {

// Code page 437 as the PC shows it on screen: every one of the 256 codes is
// a glyph, the control codes 1 to 31 and 127 included (1 is a smiling face,
// 127 a house). Code 0 shows as a blank and 255 as a no-break space.

// The Unicode code point of the glyph of `code`.
char32_t cp437ToUnicode(uint8_t code);

// Appends the UTF-8 bytes of the glyph of `code` to `out` (one to three bytes).
void appendCp437Glyph(std::string& out, uint8_t code);

// The code whose glyph is `codePoint`, for a character typed on the terminal.
// Printable ASCII maps to itself and U+0020 to 32 (not 0). The C0 control
// codes and DEL are keys, not glyphs, and give nothing, as does any code point
// that code page 437 cannot show.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace tabulith
