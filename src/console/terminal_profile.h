#pragma once

#include <optional>
#include <string>

#include "console/glyph_set.h"

namespace tabulith {

// What the program's output may send to one terminal: the control
// sequences it takes and the glyphs it can show.
//
// The encoder speaks ECMA-48 (the control functions of the VT100 and its
// successors). A default-constructed profile is such a terminal in UTF-8
// with every function the encoder uses; fromTerminfo() reads what a given
// terminal type has from its terminfo entry: a function is used in
// ECMA-48's own short form where the entry gives that very sequence, and is
// left out where the entry has none (or another one), the encoder making do
// with cursor addressing and blanks.
struct TerminalProfile {
  // Parameterised functions used in their ECMA-48 form, ESC [ n final.
  bool columnAddress = true;    // CHA, ESC [ n G (terminfo hpa)
  bool rowAddress = true;       // VPA, ESC [ n d (vpa)
  bool cursorForward = true;    // CUF, ESC [ n C (cuf)
  bool cursorBack = true;       // CUB, ESC [ n D (cub)
  bool eraseCharacters = true;  // ECH, ESC [ n X (ech)
  // IND (ESC D) and RI (ESC M), one row down or up. terminfo names RI (ri)
  // but gives line feed for the row down, which output processing may turn
  // into a carriage return as well; where the entry's RI is ESC M, IND is
  // its ESC D.
  bool index = true;
  // CUP: empty for ECMA-48's ESC [ row ; column H, otherwise the terminal's
  // own cup string with its parameters (see cursorAddress()).
  std::string cursorAddressTemplate;

  // Sequences sent as they are; an empty one is missing.
  std::string eraseLine = "\x1b[K";           // el
  std::string eraseBelow = "\x1b[J";          // ed
  std::string clearScreen = "\x1b[H\x1b[2J";  // clear: home and erase all
  std::string hideCursor = "\x1b[?25l";       // civis
  std::string showCursor = "\x1b[?25h";       // cnorm's DECTCEM
  std::string attributesOff = "\x1b[0m";      // sgr0's SGR 0
  std::string pasteModeOn = "\x1b[?2004h";    // bracketed paste (BE)
  std::string pasteModeOff = "\x1b[?2004l";   // (BD)
  // The line-drawing set (smacs, rmacs, and enacs, sent once to make the
  // set available); used only where `glyphs` has line-drawing characters.
  std::string lineDrawingOn;
  std::string lineDrawingOff;
  std::string lineDrawingSetup;

  GlyphSet glyphs = GlyphSet::utf8();

  // The terminal that TERM names, with the glyphs of the environment's
  // locale; nothing, and `why` says it in one line for standard error,
  // when TERM is not set, names no terminfo entry, or names a terminal that
  // cannot place the cursor (dumb).
  static std::optional<TerminalProfile> fromEnvironment(std::string& why);
  // The same for terminal type `term`, in UTF-8 or not. An xterm-like
  // terminal that the terminfo database does not have (a system with no
  // database at all, for one) gets builtIn()'s profile.
  static std::optional<TerminalProfile> fromTerminfo(const std::string& term, bool utf8, std::string& why);
  // xterm's profile as its terminfo entry gives it, for `term` "xterm" or
  // "xterm-" anything (xterm-256color); nothing for other terminals.
  static std::optional<TerminalProfile> builtIn(const std::string& term, bool utf8);

  // The bytes that put the cursor at (column, row), 1-based, from
  // cursorAddressTemplate; only for a profile that has one.
  std::string cursorAddress(int column, int row) const;

  bool operator==(const TerminalProfile&) const = default;
};

}  // namespace tabulith
