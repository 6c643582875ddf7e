#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulith {

// The command line's JSON is written a field or a change to a line, with a
// blank after each colon and comma: {"name": "Hit points", "offset": 195776},
// so a dump and a patch read well and diff well in version control.

// `text` as a JSON string: quotes, backslashes, control characters, DEL
// and the C1 controls (U+0080 to U+009F) escaped, the rest of UTF-8 passed
// on as it is; bytes that are not well-formed UTF-8 (a path the user gave)
// become U+FFFD, never passed on.
std::string jsonString(std::string_view text);
// The same, appended to `out`.
void appendJsonString(std::string& out, std::string_view text);

// One object on one line, built member by member in order.
class JsonLine {
 public:
  JsonLine& add(std::string_view key, std::string_view text);
  JsonLine& add(std::string_view key, int64_t number);
  // A value already written as JSON: null, a list.
  JsonLine& addJson(std::string_view key, std::string_view json);
  std::string str() const { return text_ + "}"; }

 private:
  void key(std::string_view name);

  std::string text_ = initial();
  static std::string initial();
};

}  // namespace tabulith
