#include "cli/json_layout.h"

#include <nlohmann/json.hpp>

namespace tabulith {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one.
size_t utf8Length(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const size_t length = utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  if (!isUtf8(text)) {
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Runs that need no escape go in at once.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    if (byte >= 0x20) {
      out += '\\';
      out += text[i];
    } else {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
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
