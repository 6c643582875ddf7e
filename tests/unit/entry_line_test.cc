// The number entry's line as a function of its keys: what each key does to
// the text, whether it changed it (a key that did not draws nothing), and
// the number and range check that Enter then finds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_codes.h"
#include "editors/number_entry.h"

namespace tabulith {
namespace {

constexpr NumberRange singleByte{-128, 255};
constexpr NumberRange doubleByte{-32768, 32767};
constexpr NumberRange offsets{0, 283455};

struct Case {
  const char* name;
  NumberRange range;
  std::string start;
  std::string keys;
  std::string changed;  // one character a key: '+' when the line changed, '.' when not
  std::string line;
  RangeCheck check;
  int32_t value;  // when inside
};

TEST(EntryLine, KeysChangeTheLineAsTheRulesSayAndEnterReadsIt) {
  const std::vector<Case> cases = {
      {"digits up to the maximum's length", singleByte, "", "12345", "+++..", "123", RangeCheck::inside, 123},
      {"a minus only first, then the minimum's length", singleByte, "", "-1-2345", "++.++..", "-123",
       RangeCheck::inside, -123},
      {"too large", singleByte, "", "999", "+++", "999", RangeCheck::above, 0},
      {"too small", doubleByte, "", "-99999", "++++++", "-99999", RangeCheck::below, 0},
      {"no minus where negatives are not allowed", offsets, "", "-7", ".+", "7", RangeCheck::inside, 7},
      {"Backspace drops a character, none on an empty line", doubleByte, "40", "\b\b\b5", "++.+", "5",
       RangeCheck::inside, 5},
      {"other keys change nothing", doubleByte, "40", std::string{0, 72, 80, ' ', 'x', 13, 27, '\xff'}, "........",
       "40", RangeCheck::inside, 40},
      {"an empty line and a lone minus read as 0", doubleByte, "", "-", "+", "-", RangeCheck::inside, 0},
      {"an initial text past the bound takes no digit", singleByte, "2550", "1\b", ".+", "255", RangeCheck::inside,
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text typed(c.start);
    std::string changed;
    for (char key : c.keys) changed += typeIntoEntry(typed, c.range, static_cast<uint8_t>(key)) ? '+' : '.';
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(typed.str(), c.line);
    const EnteredNumber number = enteredNumber(typed, c.range);
    EXPECT_EQ(number.check, c.check);
    if (c.check == RangeCheck::inside) {
      EXPECT_EQ(number.value, c.value);
    }
  }
}

}  // namespace
}  // namespace tabulith
