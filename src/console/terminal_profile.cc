#include "console/terminal_profile.h"

#include <cstdlib>
#include <string_view>

#include "base/environment_locale.h"
#include "base/message.h"

// Last: term.h defines a macro for every capability name (columns, lines,
// clear_screen, ...).
#include <term.h>

namespace tabulith {
namespace {

// terminfo strings may hold padding, $<5> or $<2*/>: delays for terminals
// of the past, meaningless on anything that takes bytes this fast.
std::string withoutPadding(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      size_t end = text.find('>', i + 2);
      if (end != std::string_view::npos &&
          text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The capability `name` of the terminal set up last, or empty.
std::string capability(const char* name) {
  char* value = ::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return withoutPadding(value);
}

std::string expanded(const std::string& pattern, int first, int second = 0) {
  if (pattern.empty()) return {};
  char* out = ::tiparm(pattern.c_str(), first, second);
  return out == nullptr ? std::string() : withoutPadding(out);
}

// True if `pattern`, given the parameter that stands for 12, is ECMA-48's
// ESC [ 12 final. Addresses are given from 0 and the others as counts.
bool isEcma48(const std::string& pattern, int parameter, char final) {
  return expanded(pattern, parameter) == std::string("\x1b[12") + final;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A terminal type for a message: environment text, shown only as
// printable ASCII and not at any length.
std::string shown(const std::string& term) {
  std::string out;
  for (char c : term.substr(0, 40)) out += c >= ' ' && c < 0x7F ? c : '?';
  return out;
}

}  // namespace

std::optional<TerminalProfile> TerminalProfile::fromEnvironment(std::string& why) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    why = std::string(messagePrefix) +
          "TERM is not set, so the terminal's type is unknown and the cursor cannot be placed";
    return std::nullopt;
  }
  return fromTerminfo(term, environmentLocaleIsUtf8(), why);
}

std::optional<TerminalProfile> TerminalProfile::fromTerminfo(const std::string& term, bool utf8, std::string& why) {
  int error = 0;
  if (::setupterm(term.c_str(), -1, &error) != 0) {
    why =
        std::string(messagePrefix) + "the terminal type \"" + shown(term) + "\" (TERM) is not in the terminfo database";
    return std::nullopt;
  }
  TerminalProfile profile;
  const std::string cup = capability("cup");
  profile.columnAddress = isEcma48(capability("hpa"), 11, 'G');
  profile.rowAddress = isEcma48(capability("vpa"), 11, 'd');
  profile.cursorForward = isEcma48(capability("cuf"), 12, 'C');
  profile.cursorBack = isEcma48(capability("cub"), 12, 'D');
  profile.eraseCharacters = isEcma48(capability("ech"), 12, 'X');
  profile.index = capability("ri") == "\x1b"
                                      "M";
  const bool ecma48Cup = expanded(cup, 11, 22) == "\x1b[12;23H";
  if (!ecma48Cup) profile.cursorAddressTemplate = cup;

  profile.eraseLine = capability("el");
  profile.eraseBelow = capability("ed");
  profile.clearScreen = capability("clear");
  profile.hideCursor = capability("civis");
  const std::string cnorm = capability("cnorm");
  profile.showCursor = contains(cnorm, "\x1b[?25h") ? "\x1b[?25h" : cnorm;
  const std::string sgr0 = capability("sgr0");
  profile.attributesOff = contains(sgr0, "\x1b[m") || contains(sgr0, "\x1b[0m") ? "\x1b[0m" : sgr0;
  const std::string pasteOn = capability("BE");
  const std::string pasteOff = capability("BD");
  if (!pasteOn.empty() && !pasteOff.empty()) {
    profile.pasteModeOn = pasteOn;
    profile.pasteModeOff = pasteOff;
  } else if (!ecma48Cup) {
    // DEC's private mode 2004 is set on any ECMA-48 terminal: one that
    // does not know it ignores it.
    profile.pasteModeOn.clear();
    profile.pasteModeOff.clear();
  }
  if (!utf8) {
    const std::string on = capability("smacs");
    const std::string off = capability("rmacs");
    const bool lineDrawing = !on.empty() && !off.empty();
    profile.glyphs = GlyphSet::ascii(lineDrawing ? capability("acsc") : std::string());
    if (lineDrawing) {
      profile.lineDrawingOn = on;
      profile.lineDrawingOff = off;
      profile.lineDrawingSetup = capability("enacs");
    }
  }
  ::del_curterm(cur_term);

  if (cup.empty()) {
    why = std::string(messagePrefix) + "the terminal type \"" + shown(term) + "\" (TERM) cannot place the cursor";
    return std::nullopt;
  }
  return profile;
}

std::string TerminalProfile::cursorAddress(int column, int row) const {
  return expanded(cursorAddressTemplate, row - 1, column - 1);
}

}  // namespace tabulith
