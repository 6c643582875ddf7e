#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulith {

// How each code page 437 code is written to a terminal. A terminal whose
// locale is UTF-8 gets every glyph as its UTF-8 character; any other gets
// printable ASCII alone (never a byte from 0x80 on, which an 8-bit terminal
// may take for a C1 control code): the box-drawing codes as characters of
// the terminal's line-drawing set where it has one, every other code as its
// closest ASCII character.
class GlyphSet {
 public:
  // The most bytes a glyph takes: the UTF-8 of a character below U+10000.
  static constexpr size_t longestGlyph = 3;

  // A glyph's bytes are the first `length` of `bytes`. A run of glyphs can
  // so be written four bytes at a time, each glyph advancing by its length
  // and writing over what the one before left beyond its own (one spare
  // byte at the end of the run). Eight bytes in all, so that a code finds
  // its glyph with one shift.
  struct alignas(8) Glyph {
    std::array<char, 4> bytes{};
    uint8_t length = 0;
    // Sent while the terminal's line-drawing set is selected.
    bool lineDrawing = false;

    std::string_view text() const { return {bytes.data(), length}; }
    bool operator==(const Glyph&) const = default;
  };
  static_assert(sizeof(Glyph::bytes) > longestGlyph && sizeof(Glyph) == 8);

  // Every glyph as the UTF-8 of its Unicode character (cp437.h).
  static GlyphSet utf8();
  // Printable ASCII. `lineDrawing` is the terminal's terminfo acsc string:
  // pairs of a VT100 line-drawing letter ('q' the horizontal line, 'l' the
  // top left corner, ...) and the character that shows it in the terminal's
  // line-drawing set. A box-drawing code whose shape it names is sent as
  // that character; without it (or with an empty string) the frames are
  // drawn with '+', '-', '=' and '|'. Single and double lines have the same
  // line-drawing character.
  static GlyphSet ascii(std::string_view lineDrawing);

  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }

  bool operator==(const GlyphSet&) const = default;

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace tabulith
