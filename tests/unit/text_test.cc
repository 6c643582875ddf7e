/*
 * Checks a byte string type whose length stops at 255, dropping what does not fit instead of
 * reporting it, together with the helpers that pad, repeat, convert numbers and change case. Each
 * test builds its own values and reads them back through str(), length() or single bytes, so no
 * state is shared and the order of the tests does not matter.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace tabulith {
namespace {

TEST(TextTest, EveryWayOfGrowingCutsAt255) {
  const std::string long300(300, 'x');
  const Text full(long300.c_str());
  EXPECT_EQ(full.length(), 255);
  EXPECT_EQ(Text(std::string_view(long300)).length(), 255);

  // 254 bytes leave room for exactly one more, so 'b' lands at index 254, the last one.
  Text appended = Text(std::string(254, 'a').c_str());
  appended.append('b');
  appended.append('c');  // ignored: already full
  EXPECT_EQ(appended.length(), 255);
  EXPECT_EQ(appended[254], 'b');

  Text grown = Text(std::string(200, 'a').c_str());
  grown += Text(std::string(100, 'b').c_str());
  EXPECT_EQ(grown.str(), std::string(200, 'a') + std::string(55, 'b'));

  // Ten different digits meet five free places, which shows that the start is kept and the tail
  // dropped.
  const Text sum = Text(std::string(250, 'a').c_str()) + "0123456789";
  EXPECT_EQ(sum.str(), std::string(250, 'a') + "01234");
  EXPECT_EQ((full + full).length(), 255);
  EXPECT_EQ(repeated('-', 400).length(), 255);
}

TEST(TextTest, KeepsBytesAbove127AndCompareCountsLength) {
  Text text;
  // 0xC9 is 201; read back through a signed char it would be -55 and the comparison below would
  // fail.
  text.append(0xC9);
  text.append(0xFF);
  EXPECT_EQ(text[0], 0xC9);
  EXPECT_EQ(text[1], 0xFF);
  EXPECT_EQ(text.str(), "\xC9\xFF");

  EXPECT_FALSE(Text("abc") == Text("ab"));
  EXPECT_FALSE(Text("ab") == Text("abc"));
  EXPECT_TRUE(Text("abc") == Text("ab") + "c");
  EXPECT_FALSE(Text("a ") == Text("a"));
}

TEST(TextTest, PrefixAndDropLast) {
  EXPECT_EQ(Text("Harkonnen").prefix(2).str(), "Ha");
  EXPECT_EQ(Text("Wo").prefix(3).str(), "Wo");
  EXPECT_EQ(Text("abc").prefix(0).str(), "");
  // A negative count acts as zero.
  EXPECT_EQ(Text("abc").prefix(-1).str(), "");

  Text text = "a,";
  text.dropLast();
  EXPECT_EQ(text.str(), "a");
  Text empty;
  // The length must stay 0 here and not step below it.
  empty.dropLast();
  EXPECT_TRUE(empty.empty());
}

TEST(TextTest, PaddedTo) {
  struct Case {
    const char* text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"Units", 12, "Units       "},
      {"", 3, "   "},
      {"exactly", 7, "exactly"},
      {"longer than", 4, "longer than"},  // never cut
      {"abc", 0, "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.text).paddedTo(c.width).str(), c.expected) << '"' << c.text << "\" to " << c.width;
  }
  EXPECT_EQ(Text("x").paddedTo(300).str(), "x" + std::string(254, ' '));
}

TEST(TextTest, IntToText) {
  struct Case {
    int32_t value;
    const char* expected;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so negating it before taking the digits
  // would overflow.
  const Case cases[] = {
      {0, "0"},
      {-1, "-1"},
      {7, "7"},
      {10, "10"},
      {-10, "-10"},
      {255, "255"},
      {32767, "32767"},
      {-32768, "-32768"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(intToText(c.value).str(), c.expected) << c.value;
}

TEST(TextTest, CaseConversionTouchesOnlyAsciiLetters) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"Area Guard", "AREA GUARD", "area guard"},
      {"3x3", "3X3", "3x3"},
      {"Harkonnen", "HARKONNEN", "harkonnen"},
      {"@[`{ az AZ", "@[`{ AZ AZ", "@[`{ az az"},  // the neighbours of the letter ranges
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upperCase(c.text).str(), c.upper) << c.text;
    EXPECT_EQ(lowerCase(c.text).str(), c.lower) << c.text;
  }

  // Every byte from 1 to 255: only a-z and A-Z may change.
  Text all;
  // The counter is an int because a uint8_t could not pass 255 to end the loop. Starting at 1
  // gives 255 bytes, which just fill the text.
  for (int ch = 1; ch <= 255; ++ch) all.append(static_cast<uint8_t>(ch));
  const Text upper = upperCase(all);
  const Text lower = lowerCase(all);
  // Fatal checks, since the loop below indexes up to 254.
  ASSERT_EQ(upper.length(), 255);
  ASSERT_EQ(lower.length(), 255);
  for (int i = 0; i < 255; ++i) {
    // Byte ch sits at index ch - 1: 'a' (97) is at 96 and must become 65.
    const int ch = i + 1;
    const bool small = ch >= 'a' && ch <= 'z';
    const bool capital = ch >= 'A' && ch <= 'Z';
    EXPECT_EQ(upper[i], small ? ch - 32 : ch) << "byte " << ch;
    EXPECT_EQ(lower[i], capital ? ch + 32 : ch) << "byte " << ch;
  }
}

}  // namespace
}  // namespace tabulith
