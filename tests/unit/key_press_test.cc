// How the console's codes become whole keys: a 0 and the code after it are
// one key without a character, any other code a key of its own.

#include "console/key_press.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_codes.h"
#include "support/scripted_console.h"

namespace tabulith {
namespace {

TEST(KeyPress, AZeroAndTheCodeAfterItAreOneKey) {
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
    std::vector<KeyPress> keys;
  };
  const std::vector<Case> cases = {
      {"the cursor key Up", {0, keyUp}, {{keyUp, true}}},
      {"the capital letter H, Up's scan code typed", {'H'}, {{keyUp, false}}},
      {"a 0 after a 0 is the scan code", {0, 0, 'x'}, {{0, true}, {'x', false}}},
      {"keys in a row",
       {'5', 0, keyF1, keyEnter, 0, keyEscape, keyEscape},
       {{'5', false}, {keyF1, true}, {keyEnter, false}, {keyEscape, true}, {keyEscape, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console;
    for (uint8_t code : c.codes) console.addKey(code);
    for (const KeyPress& expected : c.keys) {
      const KeyPress key = readKeyPress(console);
      EXPECT_EQ(key.code, expected.code);
      EXPECT_EQ(key.scanCode, expected.scanCode);
    }
    EXPECT_EQ(console.keysLeft(), 0u);
  }
}

}  // namespace
}  // namespace tabulith
