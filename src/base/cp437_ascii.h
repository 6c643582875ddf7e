#pragma once

#include <cstdint>

namespace tabulith {

// Code page 437 for a terminal that takes printable ASCII alone (a locale
// that is not UTF-8, where a byte from 0x80 on may be taken for a C1
// control code): every code as one printable ASCII character.

// The closest ASCII character of the glyph of `code`: printable ASCII as
// itself, letters without their accents, Greek letters as the Latin ones
// they look like, signs as the nearest ASCII sign, shades and blocks as
// '#', the box-drawing codes as '|', '-', '=' (the double horizontal line)
// and '+'.
char cp437AsciiStandIn(uint8_t code);

// The shape of a box-drawing code (179 to 218) as a VT100 line-drawing
// letter: 'x' vertical, 'q' horizontal, 'l' 'k' 'm' 'j' the top left, top
// right, bottom left and bottom right corners, 't' 'u' 'w' 'v' the tees
// pointing right, left, down and up, 'n' the cross. Single and double lines
// have the same letter. 0 for every other code.
char cp437LineShape(uint8_t code);

}  // namespace tabulith
