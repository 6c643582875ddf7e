// tabulith import: a section's CSV dump read back. Unchanged, it changes
// nothing; edited (in another dialect, rows in another order) it writes
// exactly the edited cells, at bytes written out by hand; a table that is
// not one section's dump, or a cell the editor refuses, is refused whole
// with each fault named by row and column, and the file keeps every byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/csv_format.h"
#include "demo_target.h"
#include "support/command_run.h"
#include "support/program_session.h"
#include "support/temp_dir.h"
#include "support/unusual_demo.h"

namespace tabulith {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Fixture that gives each test its own directory holding a DUNE2.EXE. The usual path is use() to
// store an image, dumped() and edit() to build a table, write() and importText() to send it
// through the command, then stored() against bytes_ or a patched copy of it to see which bytes the
// command wrote.
class ImportCommand : public ::testing::Test {
 protected:
  ImportCommand() { use(DemoTarget().bytes()); }

  // Sets the file and bytes_ together, so the two agree until a command writes. An import leaves
  // bytes_ as it was, so a loop whose cases write must call this again before each case, or later
  // cases start from edited bytes.
  void use(const std::vector<uint8_t>& bytes) {
    bytes_ = bytes;
    writeBytes(dir_.file("DUNE2.EXE"), bytes);
  }
  // Runs the command with the test's directory as the working directory, which is why the tests
  // can name table.csv and DUNE2.EXE without a path. The second argument is what the command finds
  // on standard input.
  CommandResult run(const std::vector<std::string>& args, std::string_view input = {}) {
    InDirectory inside(dir_.path());
    return runTabulith(args, input);
  }
  std::vector<uint8_t> stored() const { return readBytes(dir_.file("DUNE2.EXE")); }

  // Row 0 of the result is the header, so record n of a whole dump is at row n + 1. The status
  // check is an EXPECT because gtest's ASSERT macros need a function that returns void.
  Table dumped(const std::string& section) {
    const CommandResult dump = run({"dump", "--format", "csv", "--section", section});
    EXPECT_EQ(dump.status, 0) << dump.err;
    Table table;
    for (const CsvRow& row : readCsv(dump.out).rows) table.push_back(row.cells);
    return table;
  }
  // The name must be in the header exactly as dump spells it. Callers use the result as an index
  // at once, and a missing name gives one past the last column.
  static size_t column(const Table& table, const std::string& name) {
    const auto at = std::find(table[0].begin(), table[0].end(), name);
    EXPECT_NE(at, table[0].end()) << name;
    return static_cast<size_t>(at - table[0].begin());
  }
  // Finds the row by position and not by its Index cell, so the number is the record's only while
  // the rows are in record order with none left out. Record 2 is table[3].
  static void edit(Table& table, int record, const std::string& name, const std::string& value) {
    table[static_cast<size_t>(record) + 1][column(table, name)] = value;
  }
  // The separator goes before each cell but the first, and lineEnd after every row, the last
  // included. Text appended to the result therefore starts a new row, which the open quote case
  // relies on.
  static std::string write(const Table& table, char separator = ',', const std::string& lineEnd = "\r\n") {
    std::string text;
    for (const std::vector<std::string>& row : table) {
      for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) text += separator;
        text += csvCell(row[i]);
      }
      text += lineEnd;
    }
    return text;
  }
  // Replaces table.csv on each call, so one test can import many tables in turn. Further options
  // such as --dry-run follow the file name.
  CommandResult importText(const std::string& text, const std::vector<std::string>& more = {}) {
    writeText(dir_.file("table.csv"), text);
    std::vector<std::string> args = {"import", "table.csv"};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }

  TempDir dir_;
  // The image as use() last stored it: the baseline for byte comparisons, not the file's present
  // content.
  std::vector<uint8_t> bytes_;
};

TEST_F(ImportCommand, AnUnchangedDumpChangesNothing) {
  for (const std::vector<uint8_t>& file : {DemoTarget().bytes(), unusualDemo().bytes()}) {
    use(file);
    for (const std::string section : {"units", "structures"}) {
      SCOPED_TRACE(section);
      const CommandResult dump = run({"dump", "--format", "csv", "--section", section});
      // The dump's text goes back as it came, not through readCsv() and write(), so the very bytes
      // that dump prints are what import must accept.
      const CommandResult result = importText(dump.out);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, "table.csv: every cell matches DUNE2.EXE; nothing written\n");
      EXPECT_EQ(byteDifferences(bytes_, stored()), "");
    }
  }
}

// The edits of a modder, saved in several dialects: each writes exactly
// these bytes, at offsets worked out from the record layouts (Units from
// 195760 in records of 90 bytes).
TEST_F(ImportCommand, EditedCellsAreWrittenAndNothingElse) {
  use(unusualDemo().bytes());
  Table table = dumped("units");
  // Six cells are edited but five changes are expected below, because Name is not a field of the
  // record. Each field's offset is the section start, plus 90 times the record, plus the field's
  // place in the record.
  edit(table, 2, "Hit points", "200");         // 195760 + 180 + 16
  edit(table, 0, "Owner", "harkonnen");        // 195760 + 49: 0x01
  edit(table, 3, "Weapon type", "'=1+41");     // 195760 + 270 + 86: unit 4, guarded as dump does
  edit(table, 2, "Prerequisites", "11,31");    // 195760 + 180 + 28: bits 11, 31; 19 stays
  edit(table, 5, "Name code ref.", "228274");  // 195760 + 450 + 2: the signature text
  edit(table, 5, "Name", "DUNE2.EXE");         // which is then the record's name
  // Copied before any import and patched by hand, so the expected bytes do not depend on the
  // program's own encoding.
  std::vector<uint8_t> expected = bytes_;
  const auto put = [&](size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
  };
  // Numbers are stored low byte first: 200 is 0x00C8, so C8 comes before 00.
  put(195956, {0xC8, 0x00});
  put(195809, {0x01});
  put(196116, {0x04});
  // Read low byte first this is 0x80080800, which has bits 11, 19 and 31 set. The cell names only
  // 11 and 31; bit 19 has to survive although the table does not mention it.
  put(195968, {0x00, 0x08, 0x08, 0x80});
  // The typed offset 228274 is 0x37BB2, so these four bytes are not that number stored plainly: a
  // reference has its own form in the file.
  put(196212, {0xB2, 0x00, 0xF0, 0x32});

  Table reversed = table;
  // The header must stay first, so the reversal starts at the second row. Each row's Index cell
  // then has to tell its record, since its position no longer does.
  std::reverse(reversed.begin() + 1, reversed.end());
  struct Dialect {
    std::string name;
    std::string text;
  };
  const Dialect dialects[] = {
      {"as dump writes it", write(table)},
      {"rows in another order", write(reversed)},
      {"semicolons, LF", write(table, ';', "\n")},
      {"a byte-order mark", "\xEF\xBB\xBF" + write(reversed)},
  };
  for (const Dialect& d : dialects) {
    SCOPED_TRACE(d.name);
    // The dialect before this one wrote its edits; without a fresh image this one would find every
    // cell matching already.
    use(unusualDemo().bytes());
    // The dry run comes first, on the same file, so the comparison after it shows that checking
    // alone writes nothing.
    const CommandResult dry = importText(d.text, {"--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("dry run: 5 changes checked against DUNE2.EXE; nothing written\n"), std::string::npos)
        << dry.out;
    EXPECT_EQ(byteDifferences(bytes_, stored()), "");
    const CommandResult result = importText(d.text);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // One text is expected for all dialects, so the changes are listed in record order even when
    // the rows came reversed. Unit 5 is still called by its old name, "3", in the line that
    // changes its name.
    EXPECT_EQ(result.out,
              "Units 0 \"Sandrunner\" Owner: Harkonnen, Atreides, Ordos, Mercenary -> Harkonnen\n"
              "Units 2 \"Dust Crawler\" Hit points: 160 -> 200\n"
              "Units 2 \"Dust Crawler\" Prerequisites: Spice Press, Spice Press, bit 19, bit 31 -> Spice Press, "
              "bit 19, bit 31\n"
              "Units 3 \"Spice Hauler\" Weapon type: 3 -> =1+41\n"
              "Units 5 \"3\" Name code ref.: 3 -> DUNE2.EXE\n"
              "5 changes written to DUNE2.EXE\n");
    EXPECT_EQ(byteDifferences(expected, stored()), "");
  }
}

// Each fault refuses the whole table: a message naming the row and column,
// status 1, the file as it was.
TEST_F(ImportCommand, ATableThatIsNotOneSectionsDumpIsRefusedWhole) {
  const Table units = dumped("units");
  // Works on a copy of the dump, so no case sees another's change. Indexes here count from 0 and
  // messages from 1: t[0][7] is reported as row 1, cell 8, and t[3], which holds record 2, as row
  // 4.
  const auto changed = [&](const std::function<void(Table&)>& change) {
    Table table = units;
    change(table);
    return write(table);
  };
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> messages;
  };
  // Messages are parts to look for, not the whole error text, so some stop before the end of a
  // line. The open quote is reported at row 29 because the header and 27 records fill the first
  // 28.
  const Case cases[] = {
      {"an unknown column",
       changed([](Table& t) { t[0][7] = "Armour"; }),
       {"table.csv: row 1, cell 8: \"Armour\" is no column of the Units table\n"}},
      {"a column twice",
       changed([](Table& t) { t[0][8] = "Cost"; }),
       {"row 1, cell 12: column \"Cost\" again (cell 9 has it)\n"}},
      {"no Index column",
       changed([](Table& t) {
         // The cell is taken from every row, the header included, so the rows keep equal lengths
         // and the missing Index is not mixed up with ragged rows.
         for (auto& row : t) row.erase(row.begin());
       }),
       {"table.csv: row 1: no column \"Index\", which tells each row's record\n"}},
      {"no field column",
       changed([](Table& t) {
         // The first two columns are Index and Name, so what is left identifies records but has no
         // field to change.
         for (auto& row : t) row.resize(2);
       }),
       {"table.csv: row 1: no column of a field: a table changes the fields it has columns for, the others keep "
        "their values\n"}},
      {"columns of each section",
       "Index,Speed,Foundation size\r\n2,30,3x3\r\n",
       {"table.csv: row 1, cell 3: \"Foundation size\" is no column of the Units table\n"}},
      {"columns of both sections, rows that tell neither",
       "Index,Cost\r\n2,275\r\n",
       {"table.csv: row 1: both the Units and the Structures table have these columns: give the Name column as "
        "dump writes it, or a column only one of them has, to tell which\n"}},
      {"an empty cell of a number",
       changed([](Table& t) { t[3][11] = ""; }),
       {"table.csv: row 4, column \"Cost\": the cell is empty: give the field's value (the file holds \"250\"); "
        "only a cell of houses or structures may be empty, for none\n"}},
      {"an empty cell of a choice",
       changed([](Table& t) { t[3][33] = " "; }),
       {"row 4, column \"Movement type\": the cell is empty: give the field's value (the file holds \"Tracked\")"}},
      {"no such record", changed([](Table& t) { t[3][0] = "27"; }), {"row 4: no record \"27\" in Units (0 to 26)\n"}},
      {"no record at all", changed([](Table& t) { t[3][0] = "two"; }), {"row 4: no record \"two\" in Units"}},
      {"a record twice", changed([](Table& t) { t[5][0] = "2"; }), {"row 6: record 2 again (row 4 has it)\n"}},
      {"a ragged row", changed([](Table& t) { t[2].push_back("x"); }), {"row 3: 49 cells, the header row has 48\n"}},
      {"refused cells, each listed",
       changed([](Table& t) {
         t[1][8] = "40000";
         t[4][25] = "Corrino";
         // The escape character must appear in the message as the text \x1B, not as the raw byte.
         t[7][2] = "x\x1b";
       }),
       {"row 2, column \"Hit points\": Value too large! (-32768 to 32767)\n",
        "row 5, column \"Owner\": \"Corrino\" is not one of: Harkonnen,",
        "row 8, column \"Short name ID\": \"x\\x1B\" is not a decimal number (-32768 to 32767)\n",
        "table.csv: 3 problems; nothing written to DUNE2.EXE\n"}},
      {"numbers as a spreadsheet may write them",
       changed([](Table& t) {
         t[1][11] = "110.0";
         // csvCell() keeps this as one cell despite its comma, so the message is about the number
         // and not about an extra cell.
         t[2][11] = "1,000";
         t[3][3] = "220 444";
       }),
       {"row 2, column \"Cost\": \"110.0\" is not a plain whole number: give digits alone, from -32768 to 32767, "
        "with no decimal point or separators\n",
        "row 3, column \"Cost\": \"1,000\" is not a plain whole number: give digits alone, from -32768 to 32767, "
        "with no decimal point or separators\n",
        "row 4, column \"Name code ref.\": \"220 444\" is not a plain whole number: give digits alone, from 0 to "
        "283455, with no decimal point or separators\n"}},
      {"a bit the field does not hold",
       changed([](Table& t) { t[1][25] = "Harkonnen,6"; }),
       {"row 2, column \"Owner\": \"6\" is not one of: Harkonnen"}},
      {"an open quote",
       write(units) + "\"27,",
       {"table.csv: row 29: the file ends inside a quoted cell; nothing written"}},
      {"nothing", "", {"table.csv: no header row: the file is empty"}},
      {"a structures column in a units table",
       changed([](Table& t) { t[0][47] = "(building graphics) 35"; }),
       {"\"(building graphics) 35\" is no column of the Units table"}},
  };
  // The image is not stored afresh between cases: a refusal must leave it whole, so a write by one
  // case would also show in those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = importText(c.text);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    for (const std::string& message : c.messages) EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(byteDifferences(bytes_, stored()), "");
  }
}

// However many faults a table has, the first 50 are listed and the rest
// counted: a header of a million empty cells, rows of refused cells.
TEST_F(ImportCommand, ATableOfManyFaultsListsFiftyAndCountsTheRest) {
  const Table units = dumped("units");
  Table refused = units;
  for (size_t row = 1; row < refused.size(); ++row) {
    for (const size_t column : {8, 9, 10}) refused[row][column] = "x";  // three cells of each of 27 rows
  }
  struct Case {
    std::string name;
    std::string text;
    size_t problems;
  };
  // A line of n commas is n + 1 empty cells, each a fault, and two more come from having no Index
  // and no field column. So 47 commas give 48 + 2 = 50, the largest count that is listed in full.
  const Case cases[] = {
      {"a header of commas", std::string(1 << 20, ','), (size_t{1} << 20) + 1 + 2},
      {"81 refused cells", write(refused), 81},
      {"exactly 50: 48 empty cells, no Index, no field", std::string(47, ','), 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = importText(c.text);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::string summary =
        "tabulith: table.csv: " + std::to_string(c.problems) + " problems; nothing written to DUNE2.EXE\n";
    // Expected only above 50 problems: 81 gives "... and 31 more", while exactly 50 has no such
    // line.
    const std::string more =
        c.problems > 50 ? "tabulith: table.csv: ... and " + std::to_string(c.problems - 50) + " more\n" : "";
    // Stops the test here if the output is too short, because the subtraction below is unsigned
    // and would wrap to a huge start position.
    ASSERT_GE(result.err.size(), more.size() + summary.size());
    EXPECT_EQ(result.err.substr(result.err.size() - more.size() - summary.size()), more + summary);
    // Counts the listed faults, the "more" line if there is one, and the summary: 52 lines for 81
    // problems, 51 for 50. On failure just the first 2000 characters are printed.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 50 + (more.empty() ? 0 : 1) + 1)
        << result.err.substr(0, 2000);
    EXPECT_EQ(byteDifferences(bytes_, stored()), "");
  }
}

// A table of some columns changes those fields and keeps the others: the
// section is the one whose columns it names, or, where both have them,
// the one the Index or the Name cells tell. The dump afterwards is the
// dump before with exactly the edited cells changed.
TEST_F(ImportCommand, AnyColumnsWillDoTheOthersKeepTheirValues) {
  struct Edit {
    int record;
    std::string column;
    std::string value;
  };
  struct Case {
    std::string name;
    std::string text;
    std::string section;
    std::vector<Edit> edits;
  };
  // Edits hold only the cells that really change, as dump will print them. In the first case
  // record 0's Speed of 5 is in the table but not in the edits, because the file already has it;
  // an empty cell of houses comes back as "none".
  const Case cases[] = {
      {"a column only Units has",
       "Index,Hit points,Speed\r\n2,200,30\r\n0,60,5\r\n",
       "units",
       {{2, "Hit points", "200"}, {2, "Speed", "30"}, {0, "Hit points", "60"}}},
      {"a column only Structures has, before the Index",
       "Foundation size,Index\n3x3,10\n",
       "structures",
       {{10, "Foundation size", "3x3"}}},
      {"the Name column tells Units", "Index,Name,Cost\r\n2,Dust Crawler,275\r\n", "units", {{2, "Cost", "275"}}},
      {"the Name column tells Structures, whose fields come in another order",
       "Index,Name,Cost,Owner\r\n1,Wide Bedrock Pad,25,Harkonnen\r\n",
       "structures",
       {{1, "Cost", "25"}, {1, "Owner", "Harkonnen"}}},
      {"an Index past the Structures tells Units", "index;COST\r\n20;5\r\n", "units", {{20, "Cost", "5"}}},
      {"empty cells of houses and structures are none",
       "Index,Name,Owner,Prerequisites\r\n2,Dust Crawler,,\r\n",
       "units",
       {{2, "Owner", "none"}, {2, "Prerequisites", "none"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(DemoTarget().bytes());
    Table expected = dumped(c.section);
    const std::string other = c.section == "units" ? "structures" : "units";
    // The other section is dumped before the import too, so a table taken for the wrong section
    // shows up as a change there.
    const Table untouched = dumped(other);
    for (const Edit& e : c.edits) edit(expected, e.record, e.column, e.value);
    const CommandResult result = importText(c.text);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The newline in front ties the number to the start of a line, so 13 changes would not pass
    // for 3. Ending at "change" fits both the singular and the plural.
    EXPECT_NE(result.out.find("\n" + std::to_string(c.edits.size()) + " change"), std::string::npos) << result.out;
    EXPECT_EQ(dumped(c.section), expected);
    EXPECT_EQ(dumped(other), untouched);
  }
}

// The Name column is for reading: a name that is not the record's (a
// spreadsheet's reading of "007" or "Jan 2", a name typed over) is a
// warning that says how a record is renamed, and the rest is written.
TEST_F(ImportCommand, ANameThatDiffersIsAWarningNotARefusal) {
  use(unusualDemo().bytes());
  Table table = dumped("units");
  edit(table, 4, "Name", "42");           // "=1+41", as a spreadsheet works it out
  edit(table, 9, "Name", "7");            // "007"
  edit(table, 10, "Name", "2027/01/02");  // "Jan 2"
  // This record has a wrong Name and a new Cost in one row: the warning must not keep the Cost
  // from being written.
  edit(table, 1, "Name", "Dune Skiff II");
  edit(table, 1, "Cost", "160");
  const std::string renamed =
      "; the column is not read: a record is renamed through its column \"Name code ref.\", the offset of the text "
      "it names it by\n";
  // Expected for 42, 7 and 2027/01/02, which look like a number or a date, but not for "Dune Skiff
  // II".
  const std::string misread = " (a spreadsheet may have read the name as a number or a date)";
  const CommandResult result = importText(write(table));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "tabulith: warning: table.csv: row 3, column \"Name\": \"Dune Skiff II\" is not the record's "
                        "name \"Dune Skiff\"" +
                            renamed +
                            "tabulith: warning: table.csv: row 6, column \"Name\": \"42\" is not the record's name "
                            "\"=1+41\"" +
                            misread + renamed +
                            "tabulith: warning: table.csv: row 11, column \"Name\": \"7\" is not the record's name "
                            "\"007\"" +
                            misread + renamed +
                            "tabulith: warning: table.csv: row 12, column \"Name\": \"2027/01/02\" is not the "
                            "record's name \"Jan 2\"" +
                            misread + renamed);
  EXPECT_EQ(result.out, "Units 1 \"Dune Skiff\" Cost: 150 -> 160\n1 change written to DUNE2.EXE\n");
  std::vector<uint8_t> expected = bytes_;
  // Both 150 and 160 fit in the low byte, so the field's high byte stays 0 and one byte differs.
  expected[195760 + 90 + 22] = 160;  // Units 1 Cost
  EXPECT_EQ(byteDifferences(expected, stored()), "");
}

// A patch or another JSON file given to import is named for what it is.
TEST_F(ImportCommand, APatchIsSentToApply) {
  // The second text puts a byte-order mark, a line end and spaces before its bracket, so JSON has
  // to be recognised past all of these, and as a list as well as an object.
  for (const std::string& text :
       {std::string("{\"tabulith-patch\": 1, \"changes\": []}"), std::string("\xEF\xBB\xBF\r\n  [1, 2]")}) {
    const CommandResult result = importText(text);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tabulith: table.csv: this looks like a patch (JSON), not a CSV table: use tabulith apply "
                          "table.csv; nothing written to DUNE2.EXE\n");
    EXPECT_EQ(byteDifferences(bytes_, stored()), "");
  }
}

TEST_F(ImportCommand, ARowMayBeLeftOutAndTheTableReadFromStandardInput) {
  Table table = dumped("structures");
  // Removes 17 rows, records 0 to 16, and keeps the header.
  table.erase(table.begin() + 1, table.begin() + 18);  // only Structures 17 and 18 are left
  // With those rows gone the 1 is a position: table[1] is Structures 17 and table[2] is 18.
  edit(table, 1, "3rd upgrade techlvl", "7");          // Structures 18: 193930 + 18 * 96 + 94
  // The dash makes import read its table from standard input; no table.csv is written in this
  // test.
  const CommandResult result = run({"import", "-"}, write(table));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Structures 18 \"Missile Post\" 3rd upgrade techlvl: 0 -> 7\n1 change written to DUNE2.EXE\n");
  std::vector<uint8_t> expected = bytes_;
  // 193930 + 1728 + 94 = 195752.
  expected[195752] = 7;
  EXPECT_EQ(byteDifferences(expected, stored()), "");
}

}  // namespace
}  // namespace tabulith
