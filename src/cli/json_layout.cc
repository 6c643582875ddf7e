#include "cli/json_layout.h"

#include "base/hex.h"

namespace tabulith {

namespace {

bool inRange(std::string_view text, size_t at, unsigned low, unsigned high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0 when there is
// none.
size_t utf8Length(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return inRange(text, at + 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return inRange(text, at + 1, low, high) && inRange(text, at + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return inRange(text, at + 1, low, high) && inRange(text, at + 2, 0x80, 0xBF) && inRange(text, at + 3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

void appendCodeEscape(std::string& out, unsigned code) {
  out += "\\u00";
  appendHexByte(out, static_cast<uint8_t>(code));
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Runs that need no escape go in at once.
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      ++i;
      continue;
    }
    const size_t length = byte >= 0x80 ? utf8Length(text, i) : 1;
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length > 1 && !c1) {
      i += length;
      continue;
    }
    out.append(text, run, i - run);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      i += 1;
    } else if (c1) {
      appendCodeEscape(out, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += text[i++];
    } else {
      appendCodeEscape(out, byte);  // a control byte or DEL
      i += 1;
    }
    run = i;
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

std::string JsonLine::initial() {
  std::string text = "{";
  text.reserve(192);  // a field of a dump, a change of a patch
  return text;
}

void JsonLine::key(std::string_view name) {
  if (text_.size() > 1) text_ += ", ";
  appendJsonString(text_, name);
  text_ += ": ";
}

JsonLine& JsonLine::add(std::string_view name, std::string_view text) {
  key(name);
  appendJsonString(text_, text);
  return *this;
}

JsonLine& JsonLine::add(std::string_view name, int64_t number) {
  key(name);
  text_ += std::to_string(number);
  return *this;
}

JsonLine& JsonLine::addJson(std::string_view name, std::string_view json) {
  key(name);
  text_ += json;
  return *this;
}

}  // namespace tabulith
