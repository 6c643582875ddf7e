/*
 * Turns JSON values into single-line text; inlineJson spaces out only its own members, and nested
 * values stay compact.
 */
#include "app/json_layout.h"

namespace tabulith {

std::string jsonText(const nlohmann::ordered_json& value) {
  // The indent of -1 keeps everything on one line; the replace handler avoids an exception on
  // invalid UTF-8.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string inlineJson(const nlohmann::ordered_json& object) {
  std::string text = "{";
  for (auto member = object.begin(); member != object.end(); ++member) {
    if (member != object.begin()) text += ", ";
    text += jsonText(member.key()) + ": " + jsonText(member.value());
  }
  return text + "}";
}

}  // namespace tabulith
