#include "base/cp437_ascii.h"

#include <string_view>

namespace tabulith {
namespace {

// The stand-ins of the codes that are not printable ASCII themselves: 0 to
// 31, 127, and 128 to 255. The box-drawing codes 179 to 218 are '.' here:
// their stand-ins come from their shapes.
constexpr std::string_view lowStandIns = " oo*****#o#*****><|!PS-|^v><L-^v";
constexpr char houseStandIn = '^';
constexpr std::string_view highStandIns = "CueaaaaceeeiiiAA"
                                          "EaAooouuyOUcLYPf"
                                          "aiounNao?--//!<>"
                                          "###........................................#####"
                                          "aBGpSsutFOOd8fen"
                                          "=+><()/~o..vn2# ";
static_assert(lowStandIns.size() == 32 && highStandIns.size() == 128);

constexpr uint8_t firstBoxCode = 179;
constexpr std::string_view boxShapes = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr uint8_t doubleHorizontal = 205;

}  // namespace

char cp437AsciiStandIn(uint8_t code) {
  if (code < 32) return lowStandIns[code];
  if (code < 127) return static_cast<char>(code);
  if (code == 127) return houseStandIn;
  if (const char shape = cp437LineShape(code); shape != 0) {
    if (shape == 'x') return '|';
    if (shape == 'q') return code == doubleHorizontal ? '=' : '-';
    return '+';
  }
  return highStandIns[code - 128];
}

char cp437LineShape(uint8_t code) {
  if (code < firstBoxCode || code >= firstBoxCode + boxShapes.size()) return 0;
  return boxShapes[code - firstBoxCode];
}

}  // namespace tabulith
