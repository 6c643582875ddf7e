/*
 * Checks how typed text becomes the stored bytes of a field, or a refusal that says why it cannot.
 * Most tests hold a table of cases and pass each one through check(), which gives the parser the
 * field type, the text and the field's old bytes. The old bytes matter because parts of them can
 * survive an edit: the second byte of a single choice, and the bits of a set that have no name.
 * The last two tests look at what a refusal reports and at the name lookup by itself.
 */
#include "schema/value_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulith {
namespace {

// A reference offset takes 0 to the file's size less one (here a file of
// 283456 bytes); the numbers take the type table's ranges, which the cases
// below write out: a single byte -128 to 255, a word -32768 to 32767.
ValueChoices testChoices() {
  // The first member holds the smallest and largest reference offset. Unit names then run from 0
  // to 26 and structure names from 0 to 18, so 27 and 19 are the first numbers without a name in
  // the cases below.
  ValueChoices choices{{0, 283455}, {}, {}};
  for (int i = 0; i < 27; ++i) choices.unitNames.push_back("Unit " + std::to_string(i));
  // Units 2 and 3 share the start "Dust", so that word alone is ambiguous while "Dust C" finds
  // unit 2.
  choices.unitNames[2] = "Dust Crawler";
  choices.unitNames[3] = "Dust Devil";
  choices.unitNames[4] = "Sandrunner";
  for (int i = 0; i < 19; ++i) choices.structureNames.push_back("Building " + std::to_string(i));
  choices.structureNames[0] = "Bedrock Pad";
  // Renaming entry 1 leaves no structure called exactly "Building 1". That text is then only the
  // start of "Building 10" to "Building 18", which is what the ambiguous case relies on.
  choices.structureNames[1] = "Wide Bedrock Pad";
  choices.structureNames[2] = "Grand Keep";
  return choices;
}

// Rows that leave out the last member expect success. In those rows expected must have as many
// bytes as old, because old sets how many are compared.
struct Case {
  FieldType type;
  std::string text;
  std::vector<uint8_t> old;       // the field's bytes before, file order
  std::vector<uint8_t> expected;  // after; empty when refused
  InputRefusal refusal = InputRefusal::none;
};

// Runs one row. For a refused input only the reason is compared, so its expected bytes stay empty
// and are not looked at.
void check(const Case& c, const ValueChoices& choices) {
  SCOPED_TRACE("type " + std::string(fieldTypeInfo(c.type).name) + ", \"" + c.text + "\"");
  const ValueInput input = parseFieldInput(c.type, c.text, c.old, choices);
  EXPECT_EQ(input.refusal, c.refusal);
  if (c.refusal == InputRefusal::none) {
    // The result is cut to the field's size before comparing: one byte for a singleByte row, four
    // for a reference.
    EXPECT_EQ(std::vector<uint8_t>(input.bytes.begin(), input.bytes.begin() + static_cast<long>(c.old.size())),
              c.expected);
  }
}

TEST(ValueInput, NumbersTakeTheEditorsRangesAndStoreTheLowBits) {
  const ValueChoices choices = testChoices();
  // A negative number is stored as its low bits: -56 + 256 = 200, or 0xC8. Words go low byte
  // first, so 300 = 0x012C becomes 2C 01. The range is checked on the typed number, so 65535 is
  // refused although 16 bits could hold it, and the 21-digit numbers must be refused by their sign
  // instead of wrapping into range.
  const Case cases[] = {
      {FieldType::singleByte, "0", {0x07}, {0x00}},
      {FieldType::singleByte, "200", {0x07}, {0xC8}},
      {FieldType::singleByte, "255", {0x07}, {0xFF}},  // what the lists show, stored again
      {FieldType::singleByte, "-56", {0x07}, {0xC8}},  // the same byte, typed the old way
      {FieldType::singleByte, "-1", {0x07}, {0xFF}},
      {FieldType::singleByte, "-128", {0x07}, {0x80}},
      {FieldType::singleByte, "256", {0x07}, {}, InputRefusal::tooLarge},
      {FieldType::singleByte, "-129", {0x07}, {}, InputRefusal::tooSmall},
      {FieldType::singleByte, "999999999999999999999", {0x07}, {}, InputRefusal::tooLarge},
      {FieldType::singleByte, "-999999999999999999999", {0x07}, {}, InputRefusal::tooSmall},
      {FieldType::singleByte, "007", {0x00}, {0x07}},
      {FieldType::singleByte, " 12 ", {0x00}, {0x0C}},
      {FieldType::singleByte, "", {0x07}, {}, InputRefusal::notNumber},
      {FieldType::singleByte, "-", {0x07}, {}, InputRefusal::notNumber},
      {FieldType::singleByte, "+5", {0x07}, {}, InputRefusal::notNumber},
      {FieldType::singleByte, "5x", {0x07}, {}, InputRefusal::notNumber},
      {FieldType::singleByte, "0x10", {0x07}, {}, InputRefusal::notNumber},
      {FieldType::singleByte, "1 2", {0x07}, {}, InputRefusal::notNumber},
      {FieldType::doubleByte, "300", {0x00, 0x00}, {0x2C, 0x01}},
      {FieldType::doubleByte, "-1", {0x00, 0x00}, {0xFF, 0xFF}},
      {FieldType::doubleByte, "-32768", {0x00, 0x00}, {0x00, 0x80}},
      {FieldType::doubleByte, "32767", {0x00, 0x00}, {0xFF, 0x7F}},
      {FieldType::doubleByte, "32768", {0x00, 0x00}, {}, InputRefusal::tooLarge},
      {FieldType::doubleByte, "-32769", {0x00, 0x00}, {}, InputRefusal::tooSmall},
      {FieldType::doubleByte, "65535", {0x00, 0x00}, {}, InputRefusal::tooLarge},
  };
  for (const Case& c : cases) check(c, choices);
}

TEST(ValueInput, ReferencesTakeAnOffsetInsideTheFile) {
  const ValueChoices choices = testChoices();
  const std::vector<uint8_t> old = {0x10, 0x86, 0xEC, 0x32};
  // A stored reference is the offset plus 0x32EC8500, low byte first: offset 1 gives 0x32EC8501,
  // or 01 85 EC 32. Offset 0 is the exception and is stored as four zero bytes, not as the base.
  const Case cases[] = {
      {FieldType::stringReference, "0", old, {0x00, 0x00, 0x00, 0x00}},  // the null reference
      {FieldType::stringReference, "1", old, {0x01, 0x85, 0xEC, 0x32}},
      {FieldType::stringReference, "228274", old, {0xB2, 0x00, 0xF0, 0x32}},
      {FieldType::stringReference, "283455", old, {0x3F, 0xD8, 0xF0, 0x32}},  // the file's last byte
      {FieldType::stringReference, "283456", old, {}, InputRefusal::tooLarge},
      {FieldType::stringReference, "-1", old, {}, InputRefusal::tooSmall},
      {FieldType::stringReference, "DUNE2.EXE", old, {}, InputRefusal::notNumber},
  };
  for (const Case& c : cases) check(c, choices);
}

TEST(ValueInput, SingleChoicesByNameOrNumberChangeOnlyTheFirstByte) {
  const ValueChoices choices = testChoices();
  // The second byte differs from zero in many rows (0x5A, 0x01, 0x33) to show that it is carried
  // over. Names match without regard to case, and the start of a name is enough if it fits one
  // entry only. For weaponType, None is stored as 255, while 27 lies between the last unit and
  // None and is refused.
  const Case cases[] = {
      {FieldType::sidebarCommand, "Area Guard", {0x00, 0x5A}, {0x04, 0x5A}},
      {FieldType::sidebarCommand, "area guard", {0x00, 0x5A}, {0x04, 0x5A}},
      {FieldType::sidebarCommand, "area", {0x00, 0x5A}, {0x04, 0x5A}},
      {FieldType::sidebarCommand, "13", {0x00, 0x5A}, {0x0D, 0x5A}},
      {FieldType::sidebarCommand, "Destruct", {0x00, 0x00}, {0x0D, 0x00}},
      {FieldType::sidebarCommand, "ret", {0x00, 0x00}, {}, InputRefusal::ambiguousName},  // Retreat, Return
      {FieldType::sidebarCommand, "14", {0x00, 0x00}, {}, InputRefusal::notListed},
      {FieldType::sidebarCommand, "-1", {0x00, 0x00}, {}, InputRefusal::notListed},
      {FieldType::sidebarCommand, "Fly", {0x00, 0x00}, {}, InputRefusal::notListed},
      {FieldType::sidebarCommand, "", {0x00, 0x00}, {}, InputRefusal::notListed},
      {FieldType::movementType, "Wheeled", {0x00, 0x01}, {0x03, 0x01}},
      {FieldType::movementType, "5", {0x00, 0x01}, {0x05, 0x01}},
      {FieldType::movementType, "6", {0x00, 0x01}, {}, InputRefusal::notListed},
      {FieldType::buildGrid, "2x2", {0x00, 0x00}, {0x03, 0x00}},
      {FieldType::buildGrid, "3X3", {0x00, 0x00}, {0x06, 0x00}},
      {FieldType::buildGrid, "3x", {0x00, 0x00}, {}, InputRefusal::ambiguousName},  // 3x2, 3x3
      {FieldType::weaponType, "None", {0x04, 0x00}, {0xFF, 0x00}},
      {FieldType::weaponType, "none", {0x04, 0x00}, {0xFF, 0x00}},
      {FieldType::weaponType, "255", {0x04, 0x00}, {0xFF, 0x00}},
      {FieldType::weaponType, "0", {0x04, 0x00}, {0x00, 0x00}},
      {FieldType::weaponType, "26", {0x04, 0x00}, {0x1A, 0x00}},
      {FieldType::weaponType, "27", {0x04, 0x00}, {}, InputRefusal::notListed},
      {FieldType::weaponType, "sandrunner", {0x04, 0x33}, {0x04, 0x33}},
      {FieldType::weaponType, "Dust Devil", {0x04, 0x00}, {0x03, 0x00}},
      {FieldType::weaponType, "Dust", {0x04, 0x00}, {}, InputRefusal::ambiguousName},
      {FieldType::constructionOption, "Dust C", {0xFF, 0x00}, {0x02, 0x00}},
  };
  for (const Case& c : cases) check(c, choices);
}

TEST(ValueInput, SetsOfFlagsKeepTheBitsWithoutAName) {
  const ValueChoices choices = testChoices();
  // The named bits are replaced as a whole and the others copied from the old value. "Ha,Or" on
  // 0xC2 clears bit 1, sets bits 0 and 2 and keeps 6 and 7: 0xC0 + 0x05 = 0xC5. In "Bed,Wide,18"
  // flag 18 is bit 2 of the third byte, so 0xF8 becomes 0xFC. Naming a flag twice sets it once.
  // Clearing a set takes the word none; an empty text or an empty list item is refused.
  const Case cases[] = {
      {FieldType::ownership, "Harkonnen,Ordos", {0x00}, {0x05}},
      {FieldType::ownership, "Ha,Or", {0xC2}, {0xC5}},  // bits 6 and 7 stay
      {FieldType::ownership, "none", {0xFF}, {0xC0}},
      {FieldType::ownership, "(none)", {0x3F}, {0x00}},
      {FieldType::ownership, "0, 5", {0x00}, {0x21}},
      {FieldType::ownership, " atreides , FREMEN ", {0x00}, {0x0A}},
      {FieldType::ownership, "Ha,Ha", {0x00}, {0x01}},
      {FieldType::ownership, "Ha,At,Or,Fr,Sa,Me", {0x00}, {0x3F}},
      {FieldType::ownership, "6", {0x00}, {}, InputRefusal::notListed},  // a bit, but no house
      {FieldType::ownership, "Ha,,Or", {0x00}, {}, InputRefusal::notListed},
      {FieldType::ownership, "Harkonnen,Corrino", {0x00}, {}, InputRefusal::notListed},
      {FieldType::ownership, "", {0x00}, {}, InputRefusal::notListed},
      {FieldType::prerequisites, "Grand Keep", {0x00, 0x00, 0x00, 0x00}, {0x04, 0x00, 0x00, 0x00}},
      {FieldType::prerequisites,
       "Bed,Wide,18",
       {0x00, 0x00, 0xF8, 0xFF},
       {0x03, 0x00, 0xFC, 0xFF}},  // flags 19 to 31 stay
      {FieldType::prerequisites, "none", {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0xF8, 0xFF}},
      {FieldType::prerequisites,
       "Building 1",
       {0x00, 0x00, 0x00, 0x00},
       {},
       InputRefusal::ambiguousName},  // 1, 10 to 18
      {FieldType::prerequisites, "Building 10", {0x00, 0x00, 0x00, 0x00}, {0x00, 0x04, 0x00, 0x00}},
      {FieldType::prerequisites, "19", {0x00, 0x00, 0x00, 0x00}, {}, InputRefusal::notListed},
  };
  for (const Case& c : cases) check(c, choices);
}

// A number no name stands for cannot be picked, but where the field holds
// it already it is taken and kept: what the lists show of such a field can
// be given back.
TEST(ValueInput, ANumberWithoutANameIsTakenOnlyWhereTheFieldHoldsIt) {
  const ValueChoices choices = testChoices();
  // A single choice is compared with the first byte taken as unsigned: 200 matches C8 01 whatever
  // the second byte holds, and -9 does not match 0xF7, which counts as 247. In a set each unnamed
  // bit is judged separately, so with only bit 6 set (0x40) the number 7 is refused. 32 is refused
  // even with all bits set, since four bytes end at flag 31.
  const Case cases[] = {
      {FieldType::sidebarCommand, "20", {0x14, 0x5A}, {0x14, 0x5A}},
      {FieldType::sidebarCommand, "20", {0x13, 0x5A}, {}, InputRefusal::notListed},
      {FieldType::movementType, " 9 ", {0x09, 0x00}, {0x09, 0x00}},
      {FieldType::movementType, "-9", {0xF7, 0x00}, {}, InputRefusal::notListed},
      {FieldType::buildGrid, "200", {0xC8, 0x01}, {0xC8, 0x01}},
      {FieldType::weaponType, "30", {0x1E, 0x00}, {0x1E, 0x00}},
      {FieldType::weaponType, "31", {0x1E, 0x00}, {}, InputRefusal::notListed},
      {FieldType::constructionOption, "254", {0xFE, 0x00}, {0xFE, 0x00}},
      // The bits past the named flags: listed when set, kept either way.
      {FieldType::ownership, "Harkonnen,6,7", {0xC2}, {0xC1}},
      {FieldType::ownership, "6", {0xC0}, {0xC0}},
      {FieldType::ownership, "Harkonnen,7", {0x40}, {}, InputRefusal::notListed},
      {FieldType::prerequisites, "11,19,31", {0x00, 0x00, 0x08, 0x80}, {0x00, 0x08, 0x08, 0x80}},
      {FieldType::prerequisites, "none", {0x01, 0x00, 0x08, 0x80}, {0x00, 0x00, 0x08, 0x80}},
      {FieldType::prerequisites, "20", {0x00, 0x00, 0x08, 0x80}, {}, InputRefusal::notListed},
      {FieldType::prerequisites, "32", {0xFF, 0xFF, 0xFF, 0xFF}, {}, InputRefusal::notListed},
  };
  for (const Case& c : cases) check(c, choices);
}

TEST(ValueInput, ARefusalNamesTheWordAndTheCandidates) {
  const ValueChoices choices = testChoices();
  const std::vector<uint8_t> old = {0x00};
  // "Ha" is a good word, so the refusal has to point at the second one and not at the whole text.
  ValueInput input = parseFieldInput(FieldType::ownership, "Ha,Xy", old, choices);
  EXPECT_EQ(input.refusal, InputRefusal::notListed);
  EXPECT_EQ(input.word, "Xy");
  input = parseFieldInput(FieldType::sidebarCommand, "Re", std::vector<uint8_t>{0, 0}, choices);
  ASSERT_EQ(input.refusal, InputRefusal::ambiguousName);
  // Fatal, because the lines below index both candidates. They are expected in the order of their
  // values, 2 before 6.
  ASSERT_EQ(input.candidates.size(), 2u);
  EXPECT_EQ(input.candidates[0].name, "Retreat");
  EXPECT_EQ(input.candidates[0].value, 2);
  EXPECT_EQ(input.candidates[1].name, "Return");
  EXPECT_EQ(input.candidates[1].value, 6);
}

// A name equal to a list entry wins over the longer names that start with it.
TEST(ValueInput, AWholeNameWinsOverLongerOnes) {
  std::vector<NamedValue> names = {{"Pad", 0}, {"Pad Two", 1}, {"Padded", 2}};
  // Starts at a number that no entry has, so the first check of value proves that the lookup wrote
  // it.
  int32_t value = -1;
  EXPECT_EQ(findNamed(names, "pad", value).refusal, InputRefusal::none);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(findNamed(names, "Pad ", value).refusal, InputRefusal::none);  // blanks around are dropped
  EXPECT_EQ(value, 0);
  // "padd" equals no entry and starts only "Padded", so it is found by its start.
  EXPECT_EQ(findNamed(names, "padd", value).refusal, InputRefusal::none);
  EXPECT_EQ(value, 2);
  // Now two entries equal the word once case is ignored. A whole match settles the choice only
  // when it is the single one, so the same word that gave 0 above is refused.
  names.push_back({"pad", 3});
  EXPECT_EQ(findNamed(names, "PAD", value).refusal, InputRefusal::ambiguousName);
}

}  // namespace
}  // namespace tabulith
