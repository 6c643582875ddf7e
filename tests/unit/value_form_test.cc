#include "schema/value_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulith {
namespace {

// Record names chosen so that some cannot be given back by themselves: a
// name that is another record's number, one that reads "none", one with a
// comma, two alike, one empty, one a start of another.
ValueChoices trickyChoices() {
  ValueChoices choices{{0, 283455}, {}, {}};
  for (int i = 0; i < 27; ++i) choices.unitNames.push_back("Unit " + std::to_string(i));
  choices.unitNames[1] = "Dust";
  choices.unitNames[2] = "Dust Crawler";
  choices.unitNames[3] = "7";
  choices.unitNames[4] = "NONE";
  choices.unitNames[5] = "Storm, Lancer";
  for (int i = 0; i < 19; ++i) choices.structureNames.push_back("Building " + std::to_string(i));
  choices.structureNames[0] = "Spice Press";
  choices.structureNames[1] = "spice press";
  choices.structureNames[2] = "3";
  choices.structureNames[3] = "none";
  choices.structureNames[4] = "Watch, Dome";
  choices.structureNames[5] = "";
  choices.structureNames[6] = " Keep ";
  choices.structureNames[7] = "Keep";
  choices.structureNames[8] = "(none)";
  return choices;
}

struct Case {
  FieldType type;
  std::vector<uint8_t> bytes;
  std::string form;  // the value form, written out by hand
  std::string text;  // flagsText, for the sets
};

// Each form, and that it reads back to the very bytes.
TEST(ValueForm, EachValueReadsBackToItsBytes) {
  const ValueChoices choices = trickyChoices();
  const Case cases[] = {
      {FieldType::singleByte, {0xC8}, "200", ""},
      {FieldType::doubleByte, {0x00, 0x80}, "-32768", ""},
      {FieldType::doubleByte, {0xFF, 0x7F}, "32767", ""},
      {FieldType::stringReference, {0, 0, 0, 0}, "0", ""},
      {FieldType::stringReference, {0xB2, 0x00, 0xF0, 0x32}, "228274", ""},
      {FieldType::stringReference, {0x3F, 0xD8, 0xF0, 0x32}, "283455", ""},  // the file's last byte
      {FieldType::sidebarCommand, {0x04, 0x33}, "Area Guard", ""},
      {FieldType::sidebarCommand, {0x0E, 0x00}, "14", ""},  // no name
      {FieldType::movementType, {0x05, 0x00}, "Slither", ""},
      {FieldType::buildGrid, {0x06, 0x00}, "3x3", ""},
      {FieldType::weaponType, {0x01, 0x00}, "Dust", ""},  // whole, though it starts Dust Crawler
      {FieldType::weaponType, {0x02, 0x00}, "Dust Crawler", ""},
      {FieldType::weaponType, {0x03, 0x00}, "3", ""},              // "7" would be unit 7
      {FieldType::weaponType, {0x04, 0x00}, "4", ""},              // "NONE" would be None as well
      {FieldType::weaponType, {0xFF, 0x00}, "255", ""},            // and so None
      {FieldType::weaponType, {0x05, 0x00}, "Storm, Lancer", ""},  // one name, no list to split
      {FieldType::weaponType, {0x1E, 0x00}, "30", ""},             // past the table
      {FieldType::constructionOption, {0x1A, 0x00}, "Unit 26", ""},
      {FieldType::ownership, {0x00}, "none", "(none)"},
      {FieldType::ownership, {0x29}, "Harkonnen,Fremen,Mercenary", "Harkonnen, Fremen, Mercenary"},
      {FieldType::ownership, {0xC1}, "Harkonnen,6,7", "Harkonnen, bit 6, bit 7"},
      {FieldType::prerequisites, {0x03, 0x00, 0x00, 0x00}, "0,1", "Spice Press, spice press"},
      {FieldType::prerequisites, {0x1C, 0x00, 0x00, 0x00}, "2,3,4", "3, none, Watch, Dome"},
      {FieldType::prerequisites, {0x08, 0x00, 0x00, 0x00}, "3", "none"},
      {FieldType::prerequisites, {0x20, 0x00, 0x00, 0x00}, "5", "5"},  // an empty name
      {FieldType::prerequisites, {0xC0, 0x00, 0x00, 0x00}, "6,Keep", " Keep , Keep"},
      {FieldType::prerequisites, {0x00, 0x01, 0x00, 0x00}, "8", "(none)"},
      {FieldType::prerequisites, {0x00, 0x02, 0x08, 0x80}, "Building 9,19,31", "Building 9, bit 19, bit 31"},
      {FieldType::prerequisites, {0x00, 0x00, 0x00, 0x00}, "none", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(static_cast<int32_t>(c.type)) + ": " + c.form);
    const FieldValue value = readFieldValue(c.type, c.bytes, choices);
    EXPECT_EQ(valueInputForm(value), c.form);
    if (value.kind == ValueKind::flags) {
      EXPECT_EQ(flagsText(value), c.text);
    }
    const ValueInput again = parseFieldInput(c.type, c.form, c.bytes, choices);
    ASSERT_EQ(again.refusal, InputRefusal::none) << again.word;
    EXPECT_EQ(std::vector<uint8_t>(again.bytes.begin(), again.bytes.begin() + static_cast<long>(c.bytes.size())),
              c.bytes);
  }
}

// A reference the entry cannot store has a form no entry takes, so that set
// refuses it instead of storing another reference, and takes it back only
// as the field's own, where it changes nothing.
TEST(ValueForm, AReferenceTheEntryCannotStoreIsMarkedInvalid) {
  const ValueChoices choices = trickyChoices();
  struct RefCase {
    std::vector<uint8_t> bytes;
    int64_t offset;
    std::string form;
  };
  const RefCase cases[] = {
      {{0x00, 0x85, 0xEC, 0x32}, 0, "invalid 0"},            // the base itself: offset 0, not null
      {{0x40, 0xD8, 0xF0, 0x32}, 283456, "invalid 283456"},  // the end of the file
      {{0xFF, 0x84, 0xEC, 0x32}, -1, "invalid -1"},
      {{0x00, 0x00, 0x00, 0x01}, 16777216 - 0x32EC8500, "invalid " + std::to_string(16777216 - 0x32EC8500)},
  };
  for (const RefCase& c : cases) {
    const FieldValue value = readFieldValue(FieldType::stringReference, c.bytes, choices);
    EXPECT_FALSE(value.storable);
    EXPECT_FALSE(value.nullReference);
    EXPECT_EQ(value.number, c.offset);
    EXPECT_EQ(valueInputForm(value), c.form);
    const ValueInput same = parseFieldInput(FieldType::stringReference, c.form, c.bytes, choices);
    ASSERT_EQ(same.refusal, InputRefusal::none) << c.form;
    EXPECT_EQ(std::vector<uint8_t>(same.bytes.begin(), same.bytes.end()), c.bytes);
    EXPECT_EQ(parseFieldInput(FieldType::stringReference, "  INVALID " + c.form.substr(8), c.bytes, choices).refusal,
              InputRefusal::none);
    // Where the field holds another reference, stored or not, it is refused.
    for (const std::vector<uint8_t>& other : {std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00},     // null
                                              std::vector<uint8_t>{0x01, 0x85, 0xEC, 0x32},     // offset 1
                                              std::vector<uint8_t>{0xFE, 0x84, 0xEC, 0x32}}) {  // invalid -2
      EXPECT_EQ(parseFieldInput(FieldType::stringReference, c.form, other, choices).refusal, InputRefusal::notNumber)
          << c.form << " over " << other[0] + 0;
    }
  }
}

}  // namespace
}  // namespace tabulith
