// The edit distance behind "did you mean", and which names it suggests.

#include "base/name_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulith {
namespace {

// A swap of neighbours costs one, but no letters are edited again once
// swapped: "ca" is three from "abc", not two.
TEST(EditDistance, CountsEachEditOnceAndASwapAsOne) {
  struct Case {
    const char* a;
    const char* b;
    size_t whole;
    size_t start;  // to the closest start of b
  };
  const Case cases[] = {
      {"Cost", "Cost", 0, 0},
      {"cost", "COST", 0, 0},
      {"Cots", "Cost", 1, 1},
      {"dmup", "dump", 1, 1},
      {"Sandrunnr", "Sandrunner", 1, 1},
      {"Hit pointss", "Hit points", 1, 1},
      {"Treked", "Tracked", 2, 2},
      {"hti", "Hit points", 7, 1},
      {"", "abc", 3, 0},
      {"abc", "", 3, 3},
      {"ca", "abc", 3, 1},
      {"Speed", "Sight", 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    size_t start = 99;
    EXPECT_EQ(editDistance(c.a, c.b, &start), c.whole);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(editDistance(c.b, c.a), c.whole);
  }
}

TEST(ClosestNames, SuggestsTheClosestFewWithinTheCutOff) {
  const std::vector<std::string> commands = {"dump", "diff", "apply", "get", "set", "import", "check", "fields"};
  const std::vector<std::string> fields = {"Cost", "Build Time", "Hit points", "Sight", "Speed", "Owner", "Cost"};
  struct Case {
    const char* word;
    const std::vector<std::string>& names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"dmup", commands, {"dump"}},
      {"gte", commands, {"get"}},
      {"sit", commands, {"set"}},
      {"dif", commands, {"diff"}},  // a start of the name, one letter short
      {"chekc", commands, {"check"}},
      {"fileds", commands, {"fields"}},
      {"xyz", commands, {}},            // nothing near
      {"gt", commands, {}},             // too short to guess at
      {"Cots", fields, {"Cost"}},       // once, though listed twice
      {"hti", fields, {"Hit points"}},  // close to its start
      {"Spede", fields, {"Speed"}},
      {"Sxght", fields, {"Sight"}},
      {"Onwer", fields, {"Owner"}},
      {"sp", fields, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(closestNames(c.word, c.names), c.expected);
  }
}

TEST(ClosestNames, PutsWholeNamesFirstAndStopsAtTheLimit) {
  // "Cist" is one from "Cast" whole and from the starts of the others.
  const std::vector<std::string> names = {"Costly", "Costs", "Cast", "Cosmic"};
  EXPECT_EQ(closestNames("Cist", names), (std::vector<std::string>{"Cast", "Costly", "Costs"}));
  EXPECT_EQ(closestNames("Cist", names, 1), (std::vector<std::string>{"Cast"}));
  // Only the least distance is offered: "Costy" is one from "Costly" and
  // "Costs", two from "Cast".
  EXPECT_EQ(closestNames("Costy", names), (std::vector<std::string>{"Costly", "Costs"}));
}

TEST(DidYouMean, QuotesAndJoinsTheNames) {
  EXPECT_EQ(didYouMean({}), "");
  EXPECT_EQ(didYouMean({"Cost"}), "; did you mean \"Cost\"?");
  EXPECT_EQ(didYouMean({"A", "B"}), "; did you mean \"A\" or \"B\"?");
  EXPECT_EQ(didYouMean({"A", "B", "C"}), "; did you mean \"A\", \"B\" or \"C\"?");
  EXPECT_EQ(didYouMean({"Q\"\x1b[31m"}), "; did you mean \"Q\\\"\\x1B[31m\"?");
}

}  // namespace
}  // namespace tabulith
