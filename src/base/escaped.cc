#include "base/escaped.h"

#include "base/hex.h"

namespace tabulith {

std::string escaped(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      appendHexByte(text, byte, HexCase::upper);
    }
  }
  return text;
}

std::string escapedQuoted(std::string_view bytes) { return '"' + escaped(bytes) + '"'; }

}  // namespace tabulith
