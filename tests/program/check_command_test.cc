// tabulith check: the demo file is clean; a file with one fault of each
// kind planted by hand gets exactly one line for each, in text and JSON,
// and status 1; a file that cannot be read is trouble, status 2.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "demo_target.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace tabulith {
namespace {

class CheckCommand : public ::testing::Test {
 protected:
  CheckCommand() { writeBytes(dir_.file("DUNE2.EXE"), DemoTarget().bytes()); }
  CommandResult run(const std::vector<std::string>& args) {
    InDirectory inside(dir_.path());
    return runTabulith(args);
  }
  TempDir dir_;
};

TEST_F(CheckCommand, TheDemoFileIsClean) {
  const CommandResult text = run({"check"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "DUNE2.EXE: no findings\n");
  const CommandResult json = run({"check", "--format", "json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "{\n  \"file\": \"DUNE2.EXE\",\n  \"findings\": []\n}\n");
}

TEST_F(CheckCommand, EachPlantedFaultIsOneLine) {
  DemoTarget demo;
  const int32_t size = DemoTarget::defaultSize + 32;
  demo.resize(static_cast<size_t>(size));
  // Units 4's name with a bell in it, past the demo's end.
  demo.setText(DemoTarget::defaultSize, "Ridge\aWalker");
  demo.setFieldRefOffset(0, 4, 1, DemoTarget::defaultSize);
  // The file's last eight bytes hold no zero; Units 3's WSA text starts there.
  for (int32_t at = size - 8; at < size; ++at) demo.setByte(at, 'x');
  demo.setFieldRefOffset(0, 3, 3, size - 8);
  demo.setFieldRef(0, 0, 3, Reference{{0x32, 0xEC, 0x84, 0xFB}});  // offset -5
  demo.setFieldRef(0, 1, 3, referenceBase);                        // offset 0
  demo.setFieldRefOffset(0, 2, 3, size + 100);
  demo.setFieldByte(0, 5, 31, 9);                                 // Movement type: 0 to 5 are named
  demo.setFieldByte(0, 6, 44, 30);                                // Weapon type: 27 units
  demo.setFieldByte(0, 7, 23, 0xC7);                              // Owner: six houses
  demo.setBytes(193930 + 2 * 96 + 28, {0x00, 0x00, 0x08, 0x80});  // Structures 2 Prerequisites: bits 19, 31
  demo.setFieldByte(1, 3, 32, 7);                                 // Foundation size: seven grids
  demo.setBytes(fieldFileOffset({0, 8, 31}), {0x00, 0x05});       // Movement type: a second byte
  demo.setBytes(fieldFileOffset({0, 9, 44}), {0xFF, 0xFF});       // Weapon type None as the word -1: clean
  demo.setBytes(fieldFileOffset({1, 4, 43}), {0xFF, 0x01});       // Constr. option #1: None, a second byte
  demo.setFieldRefOffset(0, 10, 3, size);                         // exactly at the end: past it
  demo.setFieldRefOffset(0, 11, 3, size - 1);                     // the last byte, 'x': no zero after it
  writeBytes(dir_.file("DUNE2.EXE"), demo.bytes());

  const CommandResult text = run({"check"});
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            "Units 0 \"Sandrunner\" WSA file code ref.: the reference leads to offset -5, before the start of the "
            "file\n"
            "Units 1 \"Dune Skiff\" WSA file code ref.: the reference leads to offset 0, which holds no text (the "
            "editor shows <invalid ref>)\n"
            "Units 2 \"Dust Crawler\" WSA file code ref.: the reference leads to offset 283588, past the end of the "
            "file (283488 bytes)\n"
            "Units 3 \"Spice Hauler\" WSA file code ref.: the reference leads to offset 283480, where no zero byte "
            "ends a text before the end of the file\n"
            "Units 4 \"Ridge\u2022Walker\" Name code ref.: the record's name holds control byte 0x07 at character 6\n"
            "Units 5 \"Storm Lancer\" Movement type: choice 9 has no name (the list names 0 to 5)\n"
            "Units 6 \"Gravel Tank\" Weapon type: unit 30 is past the Units table (0 to 26, or 255 for None)\n"
            "Units 7 \"Mirage Scout\" Owner: bits 6, 7 stand for no house\n"
            "Units 8 \"Thumper Rig\" Movement type: its second byte is 05, not 00: the editor shows and writes only "
            "the first (0)\n"
            "Units 10 \"Wind Glider\" WSA file code ref.: the reference leads to offset 283488, past the end of the "
            "file (283488 bytes)\n"
            "Units 11 \"Ember Mortar\" WSA file code ref.: the reference leads to offset 283487, where no zero "
            "byte ends a text before the end of the file\n"
            "Structures 2 \"Grand Keep\" Prerequisites: bits 19, 31 stand for no structure (the Structures table "
            "has 19 records)\n"
            "Structures 3 \"Skiff Works\" Foundation size: choice 7 has no name (the list names 0 to 6)\n"
            "Structures 4 \"Tread Works\" Constr. option #1: its second byte is 01, not 00: the editor shows and "
            "writes only the first (255)\n");

  const CommandResult json = run({"check", "--format", "json"});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  ASSERT_EQ(report["findings"].size(), 14u);
  // Each finding's code, by its kind: the lines above, in order.
  const char* const codes[] = {"reference-before-file", "reference-to-offset-0", "reference-past-end",
                               "unterminated-text",     "control-byte-in-name",  "unnamed-choice",
                               "unit-past-table",       "unnamed-bits",          "choice-second-byte",
                               "reference-past-end",    "unterminated-text",     "unnamed-bits",
                               "unnamed-choice",        "choice-second-byte"};
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(report["findings"][i]["code"], codes[i]) << i;
  EXPECT_EQ(report["findings"][4], nlohmann::json::parse(R"({"section": "Units", "record": 4,
      "name": "Ridge\u2022Walker", "field": "Name code ref.", "index": 1, "code": "control-byte-in-name",
      "problem": "the record's name holds control byte 0x07 at character 6"})"));
}

TEST_F(CheckCommand, AFileThatCannotBeCheckedIsTrouble) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "-f", "missing.exe"},
                                               {"check", "-f", "x/../../y/" + std::string(300, 'z')}}) {
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err, "");
  }
}

}  // namespace
}  // namespace tabulith
