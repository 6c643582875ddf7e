// The reads of one display joined into a few spans: which texts share a
// span, and that reads are answered from the spans only while they last.

#include <gtest/gtest.h>

#include <vector>

#include "schema/field_values.h"
#include "schema/game_file.h"
#include "schema/reference.h"
#include "support/memory_demo.h"
#include "support/memory_file.h"
#include "target/target_file.h"
#include "target/text_gathering.h"

namespace tabulith {
namespace {

TEST(GatherTextSpans, GroupsCloseTextsAndKeepsTheFullestGroups) {
  struct Case {
    const char* what;
    std::vector<int32_t> offsets;
    size_t room;
    size_t maxSpans;
    std::vector<FileSpan> spans;
  };
  const Case cases[] = {
      {"no texts", {}, 1000, 2, {}},
      {"null and invalid offsets are no texts", {0, -5, 0}, 1000, 2, {}},
      {"one text", {500}, 1000, 2, {{500, 18}}},
      {"duplicates and any order", {540, 500, 540, 520}, 1000, 2, {{500, 58}}},
      {"a gap of exactly the limit still joins", {100, 218}, 1000, 2, {{100, 136}}},
      {"one byte more and they part", {100, 219}, 1000, 2, {{100, 18}, {219, 18}}},
      {"overlapping texts", {100, 110}, 1000, 2, {{100, 28}}},
      {"three groups, two slots: the fullest two stay",
       {100, 5000, 5020, 9000, 9020, 9040},
       1000,
       2,
       {{5000, 38}, {9000, 58}}},
      {"a tie keeps the earlier group", {100, 5000, 9000}, 1000, 2, {{100, 18}, {5000, 18}}},
      {"a group never outgrows the room", {100, 150, 200}, 90, 2, {{100, 68}, {200, 18}}},
      {"what does not fit the room is left out", {100, 5000, 5040}, 60, 2, {{5000, 58}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gatherTextSpans(c.offsets, 18, c.room, c.maxSpans, 100), c.spans) << c.what;
  }
}

class JoinedReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.bytes().resize(1024);
    for (size_t i = 0; i < file_.bytes().size(); ++i) file_.bytes()[i] = static_cast<uint8_t>(i % 251);
    openOnMemory(target_, file_);
    file_.clearCalls();
  }

  MemoryFile file_;
  TargetFile target_;
};

TEST_F(JoinedReadsTest, MoreSpansAnswerReadsInsideThemUntilTheWindowEnds) {
  {
    auto joined = target_.joinReads(16, 64);
    ASSERT_TRUE(target_.joinMoreReads(600, 40));
    ASSERT_TRUE(target_.joinMoreReads(1010, 30));  // past the end of the file: zeros there
    EXPECT_EQ(file_.reads(), 3);
    EXPECT_EQ(target_.readByteAt(20), 20);
    EXPECT_EQ(readZString(target_, 600).length(), 18);
    EXPECT_EQ(target_.readByteAt(639), 639 % 251);
    EXPECT_EQ(target_.readByteAt(1020), 1020 % 251);
    EXPECT_EQ(target_.readByteAt(1030), 0);
    EXPECT_EQ(file_.reads(), 3);
    EXPECT_EQ(readRefAt(target_, 638), (Reference{{139, 138, 137, 136}}));
    EXPECT_EQ(file_.reads(), 4);  // 638 to 641 reaches past the span: read anew
    EXPECT_FALSE(target_.joinMoreReads(700, 10)) << "three spans at most";
    EXPECT_EQ(file_.reads(), 4);
  }
  file_.bytes()[610] = 0xEE;  // changed behind the program's back after the display
  EXPECT_EQ(target_.readByteAt(610), 0xEE);
  EXPECT_FALSE(target_.joinMoreReads(600, 40)) << "no window is open";
}

TEST_F(JoinedReadsTest, AWriteReachesEverySpanItTouchesAndTheRoomIsBounded) {
  auto joined = target_.joinReads(0, 100);
  EXPECT_FALSE(target_.joinMoreReads(200, TargetFile::windowCapacity - 99));
  ASSERT_TRUE(target_.joinMoreReads(200, TargetFile::windowCapacity - 100));
  EXPECT_EQ(target_.windowRoom(), 0u);
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  // The first span's last two bytes and two between the spans: no span
  // holds the old bytes, which the write reads first.
  EXPECT_TRUE(target_.writeBytesAt(98, bytes, 4));
  EXPECT_EQ(file_.reads(), 3);
  EXPECT_TRUE(target_.writeBytesAt(210, bytes, 4));  // inside the second span: its old bytes are there
  EXPECT_EQ(file_.reads(), 3);
  EXPECT_EQ(target_.readByteAt(98), 0x11);
  EXPECT_EQ(target_.readByteAt(99), 0x22);
  EXPECT_EQ(readRefAt(target_, 210), (Reference{{0x44, 0x33, 0x22, 0x11}}));
  EXPECT_EQ(target_.readByteAt(50), 50);
  EXPECT_EQ(file_.reads(), 3);
  EXPECT_EQ(target_.readByteAt(100), 0x33);  // between the spans: from the file
  EXPECT_EQ(file_.reads(), 4);
  target_.endJoinedReads();
  EXPECT_EQ(target_.readByteAt(50), 50);
  EXPECT_EQ(file_.reads(), 5);
}

TEST(DisplayReads, EveryValueOfADisplayComesFromItsTwoReads) {
  MemoryDemo demo;
  demo.open();
  auto everyValue = [&demo] {
    std::vector<Text> values;
    for (int32_t section = 0; section < sectionCount; ++section) {
      const SectionDef& def = sectionTable[section];
      for (int32_t record = 0; record < def.recordCount; ++record) {
        for (int32_t field = 0; field < def.fieldCount; ++field)
          values.push_back(formatFieldValue(demo.target, def.fields, {section, record, field}));
      }
    }
    return values;
  };
  const std::vector<Text> readAlone = everyValue();
  demo.file.clearCalls();
  auto joined = joinDisplayReads(demo.target);
  ASSERT_TRUE(joined.opened());
  // The tables, then every text their references point to, which the demo
  // keeps together as the game file does.
  EXPECT_EQ(demo.file.reads(), 2);
  const std::vector<Text> inWindow = everyValue();
  EXPECT_EQ(demo.file.reads(), 2) << "a value read outside the window";
  EXPECT_TRUE(inWindow == readAlone);
}

}  // namespace
}  // namespace tabulith
