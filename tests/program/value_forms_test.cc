// The values of the command line in full: get --value gives every field of
// every record in the form set takes back to the very bytes the file holds,
// on the demo file and on one whose names and values no list shows plainly
// (support/unusual_demo.h): every field in this process, through the
// functions get and set are made of, and a field of each type through the
// command line itself; the forms and texts of those values written out by
// hand; the JSON dump's typed values against the file's own bytes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/hex.h"
#include "cli/field_report.h"
#include "cli/value_refusal.h"
#include "demo_target.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "schema/value_input.h"
#include "support/command_run.h"
#include "support/memory_file.h"
#include "support/program_session.h"
#include "support/temp_dir.h"
#include "support/unusual_demo.h"

namespace tabulith {
namespace {

using Json = nlohmann::json;

class ValueForms : public ::testing::Test {
 protected:
  CommandResult run(const std::vector<std::string>& args) {
    InDirectory inside(dir_.path());
    return runTabulith(args);
  }
  void use(const std::vector<uint8_t>& bytes) {
    bytes_ = bytes;
    writeBytes(dir_.file("DUNE2.EXE"), bytes);
  }
  std::vector<uint8_t> stored() const { return readBytes(dir_.file("DUNE2.EXE")); }

  // What get --value prints of a field (readFieldReport's value form), set
  // takes back (parseFieldInput, with the field's bytes and the file's
  // choices as set has them) to the field's own bytes: every field of every
  // record of both tables, on the file in memory.
  static void everyFieldTakesBackItsOwnBytes(const std::vector<uint8_t>& bytes) {
    MemoryFile file(bytes);
    MemoryFileOpener opener(file);
    TargetFile target;
    ASSERT_FALSE(target.openTarget(opener, "DUNE2.EXE"));
    ASSERT_TRUE(target.readWholeFile(true));
    const ValueChoices choices = commandChoices(target);
    int fields = 0;
    for (int32_t section = 0; section < sectionCount; ++section) {
      for (int32_t record = 0; record < sectionTable[section].recordCount; ++record) {
        for (int32_t field = 0; field < sectionTable[section].fieldCount; ++field) {
          const FieldAddress address{section, record, field};
          const FieldReport report = readFieldReport(target, address, choices);
          SCOPED_TRACE(fieldLabel(target, address) + ": " + report.valueForm);
          const ValueInput input = parseFieldInput(report.type, report.valueForm, report.bytes(), choices);
          ASSERT_EQ(input.refusal, InputRefusal::none) << refusalText(input, report.type, choices);
          EXPECT_EQ(hexBytes(std::span(input.bytes).first(report.bytes().size())), hexBytes(report.bytes()));
          ++fields;
        }
      }
    }
    EXPECT_EQ(fields, 2268);
    EXPECT_FALSE(target.failed());
  }

  // get --value, then set of what it printed, through the command line, for
  // the first field of each type in each table: the file keeps its bytes.
  void aFieldOfEachTypeSetsBackItsOwnBytes() {
    for (int32_t section = 0; section < sectionCount; ++section) {
      const std::string name = section == unitsSection ? "units" : "structures";
      std::set<FieldType> seen;
      for (int32_t field = 0; field < sectionTable[section].fieldCount; ++field) {
        if (!seen.insert(sectionTable[section].fields[field].type).second) continue;
        // A record past the first, where the unusual file's odd values are.
        const std::string record = std::to_string(field % 4);
        const std::vector<std::string> at = {name, record, std::to_string(field)};
        SCOPED_TRACE(name + " " + record + " field " + at[2]);
        CommandResult got = run({"get", "--value", at[0], at[1], at[2]});
        ASSERT_EQ(got.status, 0) << got.err;
        ASSERT_EQ(got.out.back(), '\n');
        got.out.pop_back();
        const CommandResult set = run({"set", at[0], at[1], at[2], got.out});
        ASSERT_EQ(set.status, 0) << got.out << ": " << set.err;
        ASSERT_EQ(byteDifferences(bytes_, stored()), "") << got.out;
      }
    }
  }

  TempDir dir_;
  std::vector<uint8_t> bytes_;
};

TEST_F(ValueForms, EveryValueOfTheDemoFileSetsBackByteForByte) { everyFieldTakesBackItsOwnBytes(DemoTarget().bytes()); }

TEST_F(ValueForms, EveryUnusualValueSetsBackByteForByte) { everyFieldTakesBackItsOwnBytes(unusualDemo().bytes()); }

TEST_F(ValueForms, AValueOfEachTypeSetsBackThroughTheCommandLine) {
  for (const std::vector<uint8_t>& bytes : {DemoTarget().bytes(), unusualDemo().bytes()}) {
    use(bytes);
    aFieldOfEachTypeSetsBackItsOwnBytes();
  }
}

// The forms and texts of the unusual values, worked out by hand from the
// names the file holds.
TEST_F(ValueForms, NamesThatCannotBeGivenBackAloneComeAsNumbers) {
  use(unusualDemo().bytes());
  struct Case {
    std::vector<std::string> at;
    std::string form;
    std::string text;
  };
  const Case cases[] = {
      // "7" would be structure 7, "none" no structure, a comma splits the name.
      {{"units", "0", "Prerequisites"}, "5,6,13", "7, none, Watch, Dome"},
      // Two structures named alike; bits 19 and 31 stand for no structure.
      {{"units", "2", "Prerequisites"}, "11,12,19,31", "Spice Press, Spice Press, bit 19, bit 31"},
      {{"units", "1", "Owner"}, "Harkonnen,Atreides,Ordos,6,7", "Harkonnen, Atreides, Ordos, bit 6, bit 7"},
      {{"units", "0", "Movement type"}, "9", "<Invalid type>"},
      {{"units", "1", "Sidebar command #1"}, "20", "<Invalid type>"},
      {{"units", "1", "Sidebar command #2"}, "Move", "Move"},
      {{"structures", "0", "Foundation size"}, "7", "<Invalid type>"},
      {{"structures", "1", "Foundation size"}, "2x2", "2x2"},
      {{"units", "2", "Weapon type"}, "30", "<no reference>"},  // past the table: where record 30's name would be
      {{"units", "3", "Weapon type"}, "5", "3"},                // the unit named "3" is unit 5
      {{"structures", "2", "Constr. option #1"}, "6", "none"},  // "none" would be None as well
      {{"structures", "2", "Constr. option #2"}, "Storm, Lancer", "Storm, Lancer"},
      // With a unit named "none", None itself goes by its number.
      {{"structures", "3", "Constr. option #8"}, "255", "None"},
      {{"structures", "14", "Name code ref."}, "0", "<no reference>"},
      {{"units", "20", "WSA file code ref."}, "0", "<no reference>"},
      {{"units", "0", "WSA file code ref."}, "220412", "RUNNER.WSA"},
      // Past the seven structure names the builder put first.
      {{"units", "4", "Name code ref."}, std::to_string(DemoTarget::defaultSize + 54), "=1+41"},
      {{"units", "0", "Hit points"}, "50", "50"},
      // A name that starts with '-' would be taken for an option.
      {{"units", "13", "Weapon type"}, "12", "-x"},
      {{"units", "14", "Prerequisites"}, "7,Builder Base", "-f, Builder Base"},
      // Only the name holding a comma comes as its number.
      {{"units", "15", "Prerequisites"}, "Wide Bedrock Pad,13", "Wide Bedrock Pad, Watch, Dome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at[0] + " " + c.at[1] + " " + c.at[2]);
    const CommandResult form = run({"get", "--value", c.at[0], c.at[1], c.at[2]});
    EXPECT_EQ(form.status, 0) << form.err;
    EXPECT_EQ(form.out, c.form + "\n");
    const CommandResult text = run({"get", c.at[0], c.at[1], c.at[2]});
    EXPECT_EQ(text.out, c.text + "\n");
  }
}

// A record or value that starts with '-' follows "--", which ends the
// options.
TEST_F(ValueForms, ArgumentsAfterADoubleDashAreNeverOptions) {
  use(unusualDemo().bytes());
  const CommandResult name = run({"get", "--", "units", "-x", "name"});
  EXPECT_EQ(name.status, 0) << name.err;
  EXPECT_EQ(name.out, "-x\n");
  const CommandResult set = run({"set", "--", "units", "-x", "hit points", "-7"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(run({"get", "--value", "--", "units", "12", "hit points"}).out, "-7\n");
  const CommandResult form = run({"get", "--value", "units", "14", "prerequisites"});
  const CommandResult back = run({"set", "units", "15", "prerequisites", "--", "-f,Builder Base"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(run({"get", "--value", "units", "15", "prerequisites"}).out, form.out);
  // Without "--" a name that starts with '-' is an option, refused.
  EXPECT_EQ(run({"get", "units", "-x", "name"}).status, 2);
}

// A reference the entry cannot store (it leads past the end of the file, or
// to offset 0 without being null) is given as "invalid OFFSET", which set
// takes only where the field holds it, changing nothing, and refuses on
// any other field: the file never takes another reference for it.
TEST_F(ValueForms, AReferenceTheEditorCannotStoreIsKeptNotChanged) {
  DemoTarget demo;
  demo.setFieldRefOffset(unitsSection, 0, 3, DemoTarget::defaultSize + 100);
  demo.setFieldRef(unitsSection, 1, 3, referenceBase);
  use(demo.bytes());
  struct Case {
    std::string record;
    std::string form;
  };
  const Case cases[] = {{"0", "invalid " + std::to_string(DemoTarget::defaultSize + 100)}, {"1", "invalid 0"}};
  for (const Case& c : cases) {
    const CommandResult form = run({"get", "--value", "units", c.record, "WSA file code ref."});
    EXPECT_EQ(form.out, c.form + "\n");
    const CommandResult set = run({"set", "units", c.record, "WSA file code ref.", c.form});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(byteDifferences(bytes_, stored()), "");
    // Units 2's reference is an ordinary one.
    const CommandResult elsewhere = run({"set", "units", "2", "WSA file code ref.", c.form});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.err, "tabulith: DUNE2.EXE: Units 2 \"Dust Crawler\" WSA file code ref.: \"" + c.form +
                                 "\" is a reference the entry cannot store, taken only where the field holds it "
                                 "already: give a decimal offset (0 to " +
                                 std::to_string(DemoTarget::defaultSize - 1) + "); nothing written\n");
    EXPECT_EQ(byteDifferences(bytes_, stored()), "");
  }
}

// Each field's typed value against its bytes, worked out from the file: a
// number as the lists show it, a reference's offset or null, a choice's
// first byte, a set's names or numbers, one per set bit.
TEST_F(ValueForms, TheJsonDumpsValueIsTheFilesValue) {
  use(unusualDemo().bytes());
  const CommandResult result = run({"dump", "--format", "json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json dump = Json::parse(result.out);
  for (const Json& section : dump["sections"]) {
    for (const Json& record : section["records"]) {
      for (const Json& field : record["fields"]) {
        SCOPED_TRACE(field.dump());
        const auto at = static_cast<size_t>(field["offset"].get<int32_t>());
        const std::string type = field["type"];
        const Json& value = field["value"];
        uint32_t le = 0;
        for (int i = field["size"].get<int>() - 1; i >= 0; --i) le = le << 8 | bytes_[at + static_cast<size_t>(i)];
        if (type == "SingleByte") {
          EXPECT_EQ(value, bytes_[at]);
        } else if (type == "DoubleByte") {
          EXPECT_EQ(value, static_cast<int16_t>(le));
        } else if (type == "StringReference") {
          if (le == 0) {
            EXPECT_TRUE(value.is_null());
          } else {
            EXPECT_EQ(value, static_cast<int64_t>(le) - 0x32EC8500);
          }
        } else if (type == "Ownership" || type == "Prerequisites") {
          ASSERT_TRUE(value.is_array());
          EXPECT_EQ(value.size(), static_cast<size_t>(std::popcount(le)));
        } else {
          EXPECT_EQ(value, bytes_[at]);
        }
      }
    }
  }
  const Json& units = dump["sections"][0]["records"];
  EXPECT_EQ(units[1]["fields"][23]["value"], Json::parse(R"(["Harkonnen", "Atreides", "Ordos", 6, 7])"));
  EXPECT_EQ(units[2]["fields"][12]["value"], Json::parse("[11, 12, 19, 31]"));
  EXPECT_EQ(units[2]["fields"][12]["text"], "Spice Press, Spice Press, bit 19, bit 31");
  EXPECT_EQ(units[2]["fields"][12]["raw"], "00180880");
}

}  // namespace
}  // namespace tabulith
