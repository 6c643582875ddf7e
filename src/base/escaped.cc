/*
 * Rewrites bytes one at a time as printable ASCII, each becoming one, two or four characters.
 */
#include "base/escaped.h"

namespace tabulith {

std::string escaped(std::string_view bytes) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // Unsigned, so that 0xE9 is not negative and its high half indexes the digit E.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += hexDigits[byte >> 4];
      text += hexDigits[byte & 0xF];
    }
  }
  return text;
}

std::string escapedQuoted(std::string_view bytes) { return '"' + escaped(bytes) + '"'; }

}  // namespace tabulith
