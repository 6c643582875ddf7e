// tabulith set (and get) on the demo file: each type by the editor's rules,
// with the bytes the file then holds written out by hand, the editor's
// refusals with nothing written, and the ways a record or field is named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_target.h"
#include "support/command_run.h"
#include "support/program_session.h"
#include "support/temp_dir.h"

namespace tabulith {
namespace {

// Runs the set and get commands on a copy of the demo image in a temporary directory, then checks
// the exit status, the printed text and the whole stored file. The fixture writes the image before
// a test body starts, run() executes a command beside it, and stored() reads back what the command
// left. Each comparison starts from original_, either patched by hand with the bytes a successful
// set should give, or as it is when nothing may change. The file is shared state within a test: a
// change made by one command stays until the image is written again.
class FieldCommands : public ::testing::Test {
 protected:
  // Both members are initialized before this body runs, so the directory exists and the image is
  // complete when it is written.
  FieldCommands() { writeBytes(dir_.file("DUNE2.EXE"), original_); }

  // The arguments name no file, so the command has to find DUNE2.EXE in the current directory. The
  // guard is a named local so that it lasts until the command has returned.
  CommandResult run(const std::vector<std::string>& args) {
    InDirectory inside(dir_.path());
    return runTabulith(args);
  }
  // Reads from disk on each call, so it shows what the last command left there and not a cached
  // image.
  std::vector<uint8_t> stored() const { return readBytes(dir_.file("DUNE2.EXE")); }

  TempDir dir_;
  // Const because it is the reference for the comparisons; a test that needs other bytes patches a
  // copy.
  const std::vector<uint8_t> original_ = DemoTarget().bytes();
};

struct SetCase {
  std::vector<std::string> args;  // after "set"
  std::string line;               // printed
  // Counted from the start of the file, not from the record or its table.
  int32_t offset;                 // where the bytes change
  // In file order, low byte first for numbers: 60 is 3C 00 and -32768 is 00 80. A byte not listed
  // here must keep its original value.
  std::vector<uint8_t> bytes;
};

TEST_F(FieldCommands, SetWritesEachTypeByTheEditorsRules) {
  // Some values worked out: a one-byte field takes signed and unsigned spellings, so -56 and 200
  // both store C8 (256 - 56 = 200) and both print as 200. Owners are bits in the order the names
  // are listed: Atreides is bit 1 and Fremen bit 3, so 2 + 8 = 0A. Prerequisites are bits by
  // structure number: Grand Keep is 2, giving 04 in the first byte, and 18 is bit 2 of the third
  // byte, giving 04 there.
  const SetCase cases[] = {
      {{"units", "0", "Hit points", "60"}, "Units 0 \"Sandrunner\" Hit points: 50 -> 60", 195776, {0x3C, 0x00}},
      {{"units", "0", "Hit points", "-32768"}, "Units 0 \"Sandrunner\" Hit points: 50 -> -32768", 195776, {0x00, 0x80}},
      {{"units", "0", "Unknown 014", "200"}, "Units 0 \"Sandrunner\" Unknown 014: 12 -> 200", 195792, {0xC8}},
      {{"units", "0", "Unknown 014", "-56"}, "Units 0 \"Sandrunner\" Unknown 014: 12 -> 200", 195792, {0xC8}},
      {{"units", "0", "Unknown 014", "255"}, "Units 0 \"Sandrunner\" Unknown 014: 12 -> 255", 195792, {0xFF}},
      {{"units", "0", "WSA file code ref.", "228274"},
       "Units 0 \"Sandrunner\" WSA file code ref.: RUNNER.WSA -> DUNE2.EXE",
       195768,
       {0xB2, 0x00, 0xF0, 0x32}},
      {{"units", "0", "WSA", "0"},
       "Units 0 \"Sandrunner\" WSA file code ref.: RUNNER.WSA -> <no reference>",
       195768,
       {0, 0, 0, 0}},
      // The name changes, and the line shows the record by its new name.
      {{"units", "0", "Name code ref.", "228274"},
       "Units 0 \"Sandrunner\" Name code ref.: Sandrunner -> DUNE2.EXE",
       195762,
       {0xB2, 0x00, 0xF0, 0x32}},
      {{"units", "0", "owner", "Atreides, fremen"},
       "Units 0 \"Sandrunner\" Owner: Harkonnen, Atreides, Ordos, Mercenary -> Atreides, Fremen",
       195809,
       {0x0A}},
      {{"units", "0", "Prerequisites", "none"},
       "Units 0 \"Sandrunner\" Prerequisites: Troop Hall -> (none)",
       195788,
       {0, 0, 0, 0}},
      {{"units", "0", "Prerequisites", "Grand Keep,18"},
       "Units 0 \"Sandrunner\" Prerequisites: Troop Hall -> Grand Keep, Missile Post",
       195788,
       {0x04, 0x00, 0x04, 0x00}},
      {{"units", "0", "Sidebar command #1", "hunt"},
       "Units 0 \"Sandrunner\" Sidebar command #1: Attack -> Hunt",
       195794,
       {0x0B, 0x00}},
      {{"units", "0", "movement", "4"}, "Units 0 \"Sandrunner\" Movement type: Foot -> Flying", 195820, {0x04}},
      {{"units", "0", "weapon type", "none"}, "Units 0 \"Sandrunner\" Weapon type: Spark Bolt -> None", 195846, {0xFF}},
      {{"units", "0", "weapon type", "Dust Crawler"},
       "Units 0 \"Sandrunner\" Weapon type: Spark Bolt -> Dust Crawler",
       195846,
       {0x02}},
      {{"structures", "2", "Foundation size", "1x1"},
       "Structures 2 \"Grand Keep\" Foundation size: 3x3 -> 1x1",
       194180,
       {0x00}},
      {{"structures", "Grand Keep", "constr. option #1", "sandrunner"},
       "Structures 2 \"Grand Keep\" Constr. option #1: Sietch Guard -> Sandrunner",
       194196,
       {0x00}},
      {{"structures", "0", "38", "7"}, "Structures 0 \"Bedrock Pad\" (building graphics): 2 -> 7", 193998, {0x07}},
      // A repeated name by its CSV column's name.
      {{"structures", "0", "(Building Graphics) 38", "7"},
       "Structures 0 \"Bedrock Pad\" (building graphics): 2 -> 7",
       193998,
       {0x07}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case starts from the original image, because its line prints the original's value as
    // the old one. Without this the second Hit points case would print 60 -> -32768 instead of 50
    // -> -32768.
    writeBytes(dir_.file("DUNE2.EXE"), original_);
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.line + "\n");
    // Patching a full copy makes the comparison cover the whole file, so a write that spills into
    // a neighbouring field fails too.
    std::vector<uint8_t> expected = original_;
    for (size_t i = 0; i < c.bytes.size(); ++i) expected[static_cast<size_t>(c.offset) + i] = c.bytes[i];
    EXPECT_EQ(byteDifferences(expected, stored()), "");
  }
}

// A refused value, or a record or field that cannot be found: the message
// on standard error, with the numbers there are or the names closest to a
// name not found, status 1, and the file as it was.
TEST_F(FieldCommands, ARefusedSetWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    // Looked for anywhere in the error output, so an entry may give only the part that matters.
    // Those ending in a newline also fix where the message's line ends.
    std::string message;
  };
  // Number cases sit just past a limit: 256 and -129 for a byte, record 27 where the last is 26.
  // An ambiguous name such as "ret" is refused instead of taking the first match, and a suggestion
  // appears only when some name is close, so "Xylophone" gets none. The escape character in the
  // last case must come back spelled out as \x1B, not raw.
  const Case cases[] = {
      {{"units", "0", "Unknown 014", "256"},
       "tabulith: DUNE2.EXE: Units 0 \"Sandrunner\" Unknown 014: Value too large! (-128 to 255); nothing written\n"},
      {{"units", "0", "Unknown 014", "-129"}, "Unknown 014: Value too small! (-128 to 255); nothing written\n"},
      {{"units", "0", "Hit points", "32768"}, "Hit points: Value too large! (-32768 to 32767)"},
      {{"units", "0", "Hit points", "ten"}, "Hit points: \"ten\" is not a decimal number (-32768 to 32767)"},
      {{"units", "0", "Name code ref.", "283456"}, "Name code ref.: Value too large! (0 to 283455)"},
      {{"units", "0", "Name code ref.", "-1"}, "Name code ref.: Value too small! (0 to 283455)"},
      {{"units", "0", "Owner", "Corrino"},
       "Owner: \"Corrino\" is not one of: Harkonnen, Atreides, Ordos, Fremen, Sardaukar, Mercenary (or none)"},
      {{"units", "0", "Sidebar command #1", "ret"}, "Sidebar command #1: \"ret\" fits several: Retreat, Return"},
      {{"units", "0", "Movement type", "Hover"},
       "\"Hover\" is not one of: Foot, Tracked, Harvester, Wheeled, Flying, Slither; nothing written\n"},
      {{"units", "0", "Weapon type", "27"}, "Weapon type: \"27\" is not one of: None, Sandrunner, Dune Skiff,"},
      {{"units", "99", "cost", "1"}, "tabulith: DUNE2.EXE: no record \"99\" in Units: records are 0 to 26\n"},
      {{"units", "27", "cost", "1"}, "no record \"27\" in Units: records are 0 to 26\n"},
      {{"structures", "19", "cost", "1"}, "no record \"19\" in Structures: records are 0 to 18\n"},
      {{"units", "Sandrunnr", "cost", "1"}, "no record \"Sandrunnr\" in Units; did you mean \"Sandrunner\"?\n"},
      {{"units", "0", "Cots", "1"}, "tabulith: DUNE2.EXE: no field \"Cots\" in Units; did you mean \"Cost\"?\n"},
      {{"units", "0", "46", "1"}, "no field \"46\" in Units: fields are 0 to 45\n"},
      {{"units", "0", "Xylophone", "1"}, "no field \"Xylophone\" in Units\n"},
      {{"structures", "0", "(building graphic) 38", "1"},
       "no field \"(building graphic) 38\" in Structures; did you mean \"(building graphics) 38\"?\n"},
      {{"unts", "0", "cost", "1"}, "no section \"unts\": units or structures; did you mean \"units\"?\n"},
      {{"units", "0", "Owner", "Harkonen"}, "(or none); nothing written; did you mean \"Harkonnen\"?\n"},
      {{"units", "0", "Movement type", "Treked"}, "Slither; nothing written; did you mean \"Tracked\"?\n"},
      {{"units", "0", "Prerequisites", "Troop Hall;Militia Camp"},
       "(or none); nothing written; separate names with commas: \"Troop Hall,Militia Camp\"\n"},
      {{"units", "0", "Owner", "Harkonnen;Ordos"},
       "nothing written; separate names with commas: \"Harkonnen,Ordos\"\n"},
      {{"units", "dune", "cost", "1"},
       "record \"dune\" fits several in Units; give the number of one: 1 (Dune Skiff), 13 (Dune Ranger), 19 (Dune "
       "Wyrm)\n"},
      {{"structures", "0", "(building graphics)", "1"},
       "field \"(building graphics)\" fits several in Structures; give the number of one: 35, 36, 38, 39, 41, 42\n"},
      {{"structures", "0", "54", "1"}, "no field \"54\" in Structures: fields are 0 to 53\n"},
      {{"vehicles", "0", "cost", "1"}, "tabulith: DUNE2.EXE: no section \"vehicles\": units or structures\n"},
      {{"units", "0", "armour\x1b[31m", "1"}, "no field \"armour\\x1B[31m\" in Units"},
  };
  // The image is not rewritten between cases, since no refusal may change it; one wrong write
  // would therefore fail the later cases as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = run(args);
    // An unknown section gives 1 here too, although the fields command answers the same mistake
    // with 2.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(byteDifferences(original_, stored()), "");
  }
}

// What get prints, set takes: every field of a record written back from its
// own value text leaves the file as it was, where the text names the value
// (a shortened prerequisites text, or a name shared by two records, would
// not).
TEST_F(FieldCommands, GetsTextSetBackChangesNothing) {
  // Units has fields 0 to 45, the range the refusal of field "46" above reports.
  for (int32_t field = 0; field <= 45; ++field) {
    if (field == 1 || field == 3) continue;  // a reference is given as its offset, not its text
    const std::string number = std::to_string(field);
    const CommandResult got = run({"get", "units", "4", number});
    // Stops the test, because without a value from get there is nothing to set back.
    ASSERT_EQ(got.status, 0) << got.err;
    // Drops the newline that ends get's output, which is not part of the value.
    const std::string text = got.out.substr(0, got.out.size() - 1);
    const CommandResult set = run({"set", "units", "4", number, text});
    // Goes on after a failure, so one run reports each refused field; the number is in the message
    // because no trace names it.
    EXPECT_EQ(set.status, 0) << "field " << field << ": " << set.err;
  }
  // One comparison at the end is enough: the sets all act on the same file and each field is set
  // once, so a wrong write is still there.
  EXPECT_EQ(byteDifferences(original_, stored()), "");
}

}  // namespace
}  // namespace tabulith
