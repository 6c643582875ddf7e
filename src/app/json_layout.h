#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tabulith {

// An object on one line, its members in their order with a blank after each
// colon and comma: {"name": "Hit points", "offset": 195776}. The command
// line's JSON puts each field or change on a line of its own like this, so
// a patch reads well and diffs well in version control. Text that is not
// UTF-8 is replaced, never passed on.
std::string inlineJson(const nlohmann::ordered_json& object);

// One value as JSON text, with the same care.
std::string jsonText(const nlohmann::ordered_json& value);

}  // namespace tabulith
