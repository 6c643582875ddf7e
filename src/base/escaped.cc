#include "base/escaped.h"

#include "base/hex.h"

namespace tabulith {

namespace {

// The length of the UTF-8 character that `bytes` starts with, when it is a
// valid one (shortest form, no surrogate, at most U+10FFFF) and no control
// (C1, U+0080 to U+009F, included); else 0. ASCII is not asked about.
size_t printableCharacterLength(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes.front());
  size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1F;
    least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0F;
    least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  const bool valid = code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  const bool control = code <= 0x9F;
  return valid && !control ? length : 0;
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const char c = bytes[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else if (const size_t length = byte >= 0x80 ? printableCharacterLength(bytes.substr(at)) : 0; length > 0) {
      text += bytes.substr(at, length);
      at += length;
      continue;
    } else {
      text += "\\x";
      appendHexByte(text, byte, HexCase::upper);
    }
    ++at;
  }
  return text;
}

std::string escapedQuoted(std::string_view bytes) { return '"' + escaped(bytes) + '"'; }

}  // namespace tabulith
