// tabulith dump and get on the demo file: each format against its golden
// output, the JSON against the file's own bytes, and texts of the file that
// hold control bytes, which must come out as glyphs in every format.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "demo_target.h"
#include "program/golden.h"
#include "support/command_run.h"
#include "support/table_bytes.h"
#include "support/temp_dir.h"

namespace tabulith {
namespace {

using Json = nlohmann::json;

class DumpCommand : public ::testing::Test {
 protected:
  DumpCommand() { writeBytes(dir_.file("DUNE2.EXE"), DemoTarget().bytes()); }

  // Runs in the directory, so the outputs name the file DUNE2.EXE.
  CommandResult run(const std::vector<std::string>& args) {
    InDirectory inside(dir_.path());
    return runTabulith(args);
  }

  TempDir dir_;
};

TEST_F(DumpCommand, EachFormatGivesItsGoldenOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string golden;
  };
  const Case cases[] = {
      {{"dump"}, "dump.txt"},
      {{"dump", "--format", "json"}, "dump.json"},
      {{"dump", "--format", "csv", "--section", "units"}, "dump_units.csv"},
      {{"dump", "--format", "csv", "--section", "Structures"}, "dump_structures.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    expectGolden(c.golden, result.out);
  }
}

// The record layouts written out by hand: the size of each type's field.
int32_t typeSize(const std::string& type) {
  if (type == "SingleByte" || type == "Ownership") return 1;
  if (type == "StringReference" || type == "Prerequisites") return 4;
  return 2;
}

std::string hexOf(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = at; i < at + count; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

// Every field of every record, checked against the file itself: the records
// tile their table from its first byte, each field starts where the one
// before ends, `raw` is the file's bytes there, and number fields read as
// the bytes say.
TEST_F(DumpCommand, JsonHoldsEveryFieldAtItsOffsetWithTheFilesBytes) {
  const CommandResult result = run({"dump", "--format", "json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json dump = Json::parse(result.out);
  const std::vector<uint8_t> file = DemoTarget().bytes();
  EXPECT_EQ(dump["file"], "DUNE2.EXE");
  EXPECT_EQ(dump["size"], file.size());

  struct Table {
    const char* name;
    int32_t start, end, records, recordSize, fields;
  };
  const Table tables[] = {{"Units", unitsTableStart, unitsTableEnd, 27, 90, 46},
                          {"Structures", structuresTableStart, structuresTableEnd, 19, 96, 54}};
  ASSERT_EQ(dump["sections"].size(), 2u);
  for (size_t s = 0; s < 2; ++s) {
    const Table& table = tables[s];
    const Json& section = dump["sections"][s];
    ASSERT_EQ(section["name"], table.name);
    ASSERT_EQ(section["records"].size(), static_cast<size_t>(table.records));
    ASSERT_EQ(table.records * table.recordSize, table.end - table.start);
    for (int32_t r = 0; r < table.records; ++r) {
      const Json& record = section["records"][static_cast<size_t>(r)];
      SCOPED_TRACE(std::string(table.name) + " record " + std::to_string(r));
      EXPECT_EQ(record["index"], r);
      ASSERT_EQ(record["fields"].size(), static_cast<size_t>(table.fields));
      int32_t offset = table.start + r * table.recordSize;
      for (const Json& field : record["fields"]) {
        SCOPED_TRACE(field.dump());
        const std::string type = field["type"];
        const int32_t size = typeSize(type);
        ASSERT_EQ(field["offset"], offset);
        ASSERT_EQ(field["size"], size);
        EXPECT_EQ(field["raw"], hexOf(file, static_cast<size_t>(offset), static_cast<size_t>(size)));
        const size_t at = static_cast<size_t>(offset);
        if (type == "SingleByte") {
          EXPECT_EQ(field["text"], std::to_string(file[at]));
        }
        if (type == "DoubleByte") {
          EXPECT_EQ(field["text"], std::to_string(static_cast<int16_t>(file[at] | file[at + 1] << 8)));
        }
        offset += size;
      }
      EXPECT_EQ(offset, table.start + (r + 1) * table.recordSize);
      EXPECT_EQ(record["name"], record["fields"][1]["text"]) << "the name is what Name code ref. points to";
    }
  }
}

// A record name with control bytes, quotes, a comma, a line feed and bytes
// above 127: each as its code page 437 glyph, then escaped as each format
// needs. ESC, BEL and the line ends never appear raw.
TEST_F(DumpCommand, TextsOfTheFileComeOutAsGlyphsInEveryFormat) {
  DemoTarget demo;
  const int32_t at = DemoTarget::defaultSize + 16;
  demo.resize(static_cast<size_t>(at) + 32);
  demo.setText(at, "A\x1b[2J\x07,\"B\x0a\x0d\x7f\xe9");
  demo.setFieldRefOffset(0, 0, 1, at);
  writeBytes(dir_.file("DUNE2.EXE"), demo.bytes());
  // ESC is a left arrow, BEL a bullet, LF and CR the inverse circle and the
  // note, DEL the house, 0xE9 a capital theta.
  const std::string glyphs = "A\u2190[2J\u2022,\"B\u25d9\u266a\u2302\u0398";

  const CommandResult text = run({"get", "units", "0", "Name code ref."});
  EXPECT_EQ(text.out, glyphs + "\n");
  const CommandResult listing = run({"dump", "--section", "units"});
  EXPECT_NE(listing.out.find("Units 0 \"" + glyphs + "\"\n"), std::string::npos);
  const CommandResult json = run({"dump", "--format", "json"});
  EXPECT_EQ(Json::parse(json.out)["sections"][0]["records"][0]["name"], glyphs);
  const CommandResult csv = run({"dump", "--format", "csv", "--section", "units"});
  // With a digit in it, the name might read as a date: a leading apostrophe keeps it a text.
  EXPECT_NE(csv.out.find("\r\n0,\"'A\u2190[2J\u2022,\"\"B\u25d9\u266a\u2302\u0398\","), std::string::npos) << csv.out;

  for (const CommandResult* result : {&text, &listing, &json, &csv}) {
    EXPECT_EQ(result->status, 0) << result->err;
    for (char c : result->out) {
      const auto byte = static_cast<unsigned char>(c);
      const bool lineEnd = c == '\n' || (c == '\r' && result == &csv);
      ASSERT_TRUE(byte >= 0x20 || lineEnd) << "control byte " << int{byte} << " in the output";
      ASSERT_NE(byte, 0x7F);
    }
  }
}

TEST_F(DumpCommand, GetPrintsTheValueTextInFull) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"get", "units", "0", "Hit points"}, "50\n"},
      {{"get", "UNITS", "sandrunner", "hit"}, "50\n"},                   // names in any case, a start of one
      {{"get", "units", "2", "owner"}, "Harkonnen, Atreides, Ordos\n"},  // houses by their whole names
      {{"get", "structures", "0", "35"}, "0\n"},                         // a field by its number
      {{"get", "units", "Sandrunner", "Name code ref."}, "Sandrunner\n"},
      // Not cut to 19 characters; each structure by its whole name.
      {{"get", "units", "Sky Barge", "Prerequisites"},
       "Grand Keep, Glider Hangar, Lore Chamber, Spice Press, Watch Dome, Trade Dock, Mend Bay\n"},
      {{"get", "units", "3", "Weapon type"}, "None\n"},
      {{"get", "structures", "Grand Keep", "Foundation size"}, "3x3\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out) << c.args[3];
  }
}

// The cells of one CSV row (quoted cells with their quotes doubled).
std::vector<std::string> csvCells(const std::string& row) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    if (quoted && row[i] == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (row[i] == '"') {
      quoted = !quoted;
    } else if (row[i] == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += row[i];
    }
  }
  return cells;
}

// Each record's "values" is its CSV row as one object: the same columns in
// the same order, a number for a number, a name for a name (without the
// spreadsheet's apostrophe), a list for the names or numbers of a set.
TEST_F(DumpCommand, JsonValuesAreTheRecordsCsvRowTyped) {
  // Parsed keeping the order of each object's keys.
  using OrderedJson = nlohmann::ordered_json;
  const OrderedJson dump = OrderedJson::parse(run({"dump", "--format", "json"}).out);
  for (int section = 0; section < 2; ++section) {
    std::istringstream csv(run({"dump", "--format", "csv", "--section", section == 0 ? "units" : "structures"}).out);
    std::string row;
    ASSERT_TRUE(std::getline(csv, row, '\n'));
    const std::vector<std::string> header = csvCells(row.substr(0, row.size() - 1));  // without the CR
    for (const OrderedJson& record : dump["sections"][section]["records"]) {
      ASSERT_TRUE(std::getline(csv, row, '\n'));
      const std::vector<std::string> cells = csvCells(row.substr(0, row.size() - 1));
      const OrderedJson& values = record["values"];
      ASSERT_EQ(values.size() + 2, header.size());
      size_t column = 2;  // after Index and Name
      for (const auto& [key, value] : values.items()) {
        SCOPED_TRACE(key + " of record " + cells[0]);
        EXPECT_EQ(key, header[column]);
        std::string cell = cells[column++];
        if (value.is_number()) {
          EXPECT_EQ(value.dump(), cell);
        } else if (value.is_string()) {
          if (!cell.empty() && cell[0] == '\'') cell.erase(0, 1);
          EXPECT_EQ(value.get<std::string>(), cell);
        } else if (value.is_array()) {
          std::string joined;
          for (const OrderedJson& member : value) {
            if (!joined.empty()) joined += ',';
            joined += member.is_string() ? member.get<std::string>() : member.dump();
          }
          if (cell.size() > 1 && cell[0] == '\'') cell.erase(0, 1);
          EXPECT_EQ(joined.empty() ? "none" : joined, cell);
        } else {
          EXPECT_TRUE(value.is_null());
          EXPECT_EQ(cell, "0");  // the null reference
        }
      }
    }
  }
}

// get --format json of every field of a unit and a structure: the dump's
// JSON of that field, with its section and record; --value beside it is
// refused.
TEST_F(DumpCommand, GetAsJsonIsTheDumpsFieldWithItsRecord) {
  const Json dump = Json::parse(run({"dump", "--format", "json"}).out);
  for (const auto& [section, record] : {std::pair{0, 2}, std::pair{1, 5}}) {
    const Json& sectionDump = dump["sections"][section];
    const Json& recordDump = sectionDump["records"][record];
    for (const Json& field : recordDump["fields"]) {
      const std::string index = std::to_string(field["index"].get<int>());
      const CommandResult result =
          run({"get", "--format", "json", section == 0 ? "units" : "structures", std::to_string(record), index});
      ASSERT_EQ(result.status, 0) << result.err;
      ASSERT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << "one line: " << result.out;
      Json expected = field;
      expected["section"] = sectionDump["name"];
      expected["record"] = record;
      expected["record_name"] = recordDump["name"];
      EXPECT_EQ(Json::parse(result.out), expected) << index;
    }
  }
  const CommandResult both = run({"get", "--format", "json", "--value", "units", "0", "Cost"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(run({"get", "--format", "text", "units", "0", "Hit points"}).out, "50\n");
}

// One section is that section's part of the whole listing.
TEST_F(DumpCommand, ASectionIsItsPartOfTheWholeDump) {
  const std::string whole = run({"dump"}).out;
  const size_t structures = whole.find("\nStructures: ");
  ASSERT_NE(structures, std::string::npos);
  const std::string header = whole.substr(0, whole.find('\n') + 1);
  EXPECT_EQ(run({"dump", "--section", "structures"}).out, header + whole.substr(structures));
  EXPECT_EQ(run({"dump", "--section", "units"}).out, whole.substr(0, structures));
}

TEST_F(DumpCommand, CsvNeedsOneSection) {
  const CommandResult result = run({"dump", "--format", "csv"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("--section"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tabulith
