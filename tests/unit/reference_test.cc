#include "schema/reference.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "schema/field_values.h"
#include "schema/section_catalog.h"
#include "support/memory_file.h"

namespace tabulith {
namespace {

using Bytes = std::array<uint8_t, 4>;

// A 4096-byte file with "HELLO" at offset 100 and "EDGE" in its last bytes.
class ReferenceTest : public ::testing::Test {
 protected:
  static constexpr int32_t fileSize = 4096;

  void SetUp() override {
    file_.bytes().assign(fileSize, 0);
    place(100, "HELLO");
    place(fileSize - 4, "EDGE");
    openOnMemory(target_, file_);
  }
  void place(int32_t offset, const char* text) { std::memcpy(file_.bytes().data() + offset, text, std::strlen(text)); }
  // The offsets of the reads made since the last call.
  std::vector<int64_t> takeReadOffsets() {
    std::vector<int64_t> offsets;
    for (const MemoryFile::Call& call : file_.calls()) {
      if (call.op == MemoryFile::Op::read) offsets.push_back(call.offset);
    }
    file_.clearCalls();
    return offsets;
  }

  MemoryFile file_;
  TargetFile target_;
};

TEST_F(ReferenceTest, StoredValuesTable) {
  struct Case {
    const char* what;
    Bytes b;  // b0 (most significant) first
    int32_t offset;
    int32_t checked;
    bool sizeQueried;
    const char* text;
    const char* hex;
  };
  const Case cases[] = {
      {"null", {0x00, 0x00, 0x00, 0x00}, -854361344, 0, true, "<no reference>", "00 00 00 00 "},
      {"referenceBase", {0x32, 0xEC, 0x85, 0x00}, 0, 0, true, "<invalid ref>", "32 EC 85 00 "},
      {"just below base", {0x32, 0xEC, 0x84, 0xFF}, -1, -1, false, "<invalid ref>", "32 EC 84 FF "},
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}, -854361345, -1, false, "<invalid ref>", "FF FF FF FF "},
      {"first negative from the top", {0xB2, 0xEC, 0x85, 0x00}, INT32_MIN, -1, false, "<invalid ref>", "B2 EC 85 00 "},
      {"offset 1", {0x32, 0xEC, 0x85, 0x01}, 1, 1, true, "", "32 EC 85 01 "},
      {"a text", {0x32, 0xEC, 0x85, 0x64}, 100, 100, true, "HELLO", "32 EC 85 64 "},
      {"text running into the end", {0x32, 0xEC, 0x94, 0xFC}, fileSize - 4, fileSize - 4, true, "EDGE", "32 EC 94 FC "},
      {"offset == file size", {0x32, 0xEC, 0x95, 0x00}, fileSize, fileSize, true, "", "32 EC 95 00 "},
      {"one past the file size", {0x32, 0xEC, 0x95, 0x01}, fileSize + 1, -1, true, "", "32 EC 95 01 "},
      {"largest offset", {0xB2, 0xEC, 0x84, 0xFF}, INT32_MAX, -1, true, "", "B2 EC 84 FF "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reference ref{c.b};
    EXPECT_EQ(refToOffset(ref), c.offset);

    file_.clearCalls();
    EXPECT_EQ(checkedRefOffset(target_, ref), c.checked);
    EXPECT_EQ(file_.sizeQueries(), c.sizeQueried ? 1 : 0);
    EXPECT_EQ(file_.reads(), 0);

    file_.clearCalls();
    EXPECT_EQ(refText(target_, ref).str(), c.text);
    EXPECT_EQ(file_.sizeQueries(), 0) << "refText does not consult the size";
    const std::vector<int64_t> reads = takeReadOffsets();
    if (c.offset > 0) {
      // A positive offset is read even past the end of the file.
      ASSERT_FALSE(reads.empty());
      EXPECT_EQ(reads.front(), c.offset);
    } else {
      EXPECT_TRUE(reads.empty());
    }

    EXPECT_EQ(refHex(ref).str(), c.hex);
  }
}

TEST(OffsetToRefTest, EncodesAndConvertsBack) {
  struct Case {
    int32_t offset;
    Bytes b;
    int32_t back;  // refToOffset of the result
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}, -854361344},  // the null reference, which checkedRefOffset reads as 0
      {1, {0x32, 0xEC, 0x85, 0x01}, 1},
      {255, {0x32, 0xEC, 0x85, 0xFF}, 255},
      {256, {0x32, 0xEC, 0x86, 0x00}, 256},
      {228274, {0x32, 0xF0, 0x00, 0xB2}, 228274},
      {maxReferenceOffset, {0x32, 0xFF, 0xFF, 0xFF}, 1276671},
      // Beyond the largest offset the carry into the top byte is dropped.
      {maxReferenceOffset + 1, {0x32, 0x00, 0x00, 0x00}, -15500544},
  };
  for (const Case& c : cases) {
    const Reference ref = offsetToRef(c.offset);
    EXPECT_EQ(ref.b, c.b) << c.offset;
    EXPECT_EQ(refToOffset(ref), c.back) << c.offset;
  }
}

TEST(OffsetToRefTest, EveryEncodableOffsetRoundTrips) {
  for (int32_t offset = 1; offset <= maxReferenceOffset; ++offset) {
    const Reference ref = offsetToRef(offset);
    ASSERT_EQ(ref.b[0], 0x32) << offset;
    ASSERT_EQ(refToOffset(ref), offset);
  }
}

TEST(HexTest, HexByteAndRefHex) {
  struct Case {
    uint8_t value;
    const char* hex;
  };
  const Case cases[] = {{0x00, "00"}, {0x05, "05"}, {0x0A, "0A"}, {0x10, "10"},
                        {0x9F, "9F"}, {0xAF, "AF"}, {0xFF, "FF"}};
  for (const Case& c : cases) EXPECT_EQ(hexByte(c.value).str(), c.hex) << int{c.value};

  // The stored bytes 10 86 EC 32 show most significant first.
  EXPECT_EQ(refHex(Reference{{0x32, 0xEC, 0x86, 0x10}}).str(), "32 EC 86 10 ");
}

TEST_F(ReferenceTest, FieldOperationsReadTheFieldsReference) {
  // The field lies past this small file, so it is grown to hold record 2 of
  // the Units table; its name reference points at "HELLO".
  const int32_t at = fieldFileOffset({unitsSection, 2, 1});
  file_.bytes().resize(static_cast<size_t>(at) + 4, 0);
  const uint8_t stored[] = {0x64, 0x85, 0xEC, 0x32};  // file order
  std::memcpy(file_.bytes().data() + at, stored, 4);

  EXPECT_EQ(fieldRefText(target_, {unitsSection, 2, 1}).str(), "HELLO");
  EXPECT_EQ(fieldRefOffset(target_, {unitsSection, 2, 1}), 100);
  EXPECT_EQ(fieldRefHex(target_, {unitsSection, 2, 1}).str(), "32 EC 85 64 ");

  // Nothing is cached: a changed reference shows on the next call.
  file_.bytes()[static_cast<size_t>(at)] = 0x65;
  EXPECT_EQ(fieldRefText(target_, {unitsSection, 2, 1}).str(), "ELLO");
  std::memset(file_.bytes().data() + at, 0, 4);
  EXPECT_EQ(fieldRefText(target_, {unitsSection, 2, 1}).str(), "<no reference>");
  EXPECT_EQ(fieldRefOffset(target_, {unitsSection, 2, 1}), 0);
}

}  // namespace
}  // namespace tabulith
