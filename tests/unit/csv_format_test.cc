/*
 * Checks the CSV reader and the functions that prepare cells for writing. Reading turns a whole
 * text into numbered rows, the separator it found and a problem text, which is empty on success.
 * Writing has two separate steps: guardedText keeps a spreadsheet from reinterpreting a text, and
 * csvCell quotes what would break the row apart. unguardedCell undoes the first step after
 * reading.
 */
#include "cli/csv_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulith {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Leaves out the row numbers, so that tables can be compared by their cells alone.
Rows cellsOf(const CsvReading& reading) {
  Rows rows;
  for (const CsvRow& row : reading.rows) rows.push_back(row.cells);
  return rows;
}

// What spreadsheet programs write when they save CSV, and the same table
// read from each.
TEST(CsvFormat, ReadsWhatSpreadsheetsWrite) {
  const Rows table = {{"Index", "Name", "Owner"}, {"0", "Sand, \"runner\"", "Harkonnen,Ordos"}, {"1", "", "none"}};
  struct Case {
    std::string name;
    std::string text;
    char separator;
  };
  // In the semicolon texts the comma of Harkonnen,Ordos stands unquoted and belongs to the cell.
  // The separator therefore has to be settled for the text as a whole and not taken from whichever
  // mark comes next.
  const Case cases[] = {
      {"ours (CRLF, quoted where needed)",
       "Index,Name,Owner\r\n0,\"Sand, \"\"runner\"\"\",\"Harkonnen,Ordos\"\r\n1,,none\r\n", ','},
      {"LF, no last line end", "Index,Name,Owner\n0,\"Sand, \"\"runner\"\"\",\"Harkonnen,Ordos\"\n1,,none", ','},
      {"a byte-order mark",
       "\xEF\xBB\xBFIndex,Name,Owner\r\n0,\"Sand, \"\"runner\"\"\",\"Harkonnen,Ordos\"\r\n1,,none\r\n", ','},
      {"every cell quoted",
       "\"Index\",\"Name\",\"Owner\"\n\"0\",\"Sand, \"\"runner\"\"\",\"Harkonnen,Ordos\"\n\"1\",\"\",\"none\"\n", ','},
      {"semicolons", "Index;Name;Owner\r\n0;\"Sand, \"\"runner\"\"\";Harkonnen,Ordos\r\n1;;none\r\n", ';'},
      {"semicolons after a quoted first cell",
       "\"Index\";Name;Owner\r\n0;\"Sand, \"\"runner\"\"\";Harkonnen,Ordos\r\n1;;none", ';'},
      {"old Mac line ends", "Index,Name,Owner\r0,\"Sand, \"\"runner\"\"\",\"Harkonnen,Ordos\"\r1,,none\r", ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvReading reading = readCsv(c.text);
    EXPECT_EQ(reading.problem, "");
    EXPECT_EQ(reading.separator, c.separator);
    EXPECT_EQ(cellsOf(reading), table);
  }
}

TEST(CsvFormat, RowsAreNumberedAsASpreadsheetShowsThem) {
  // The line break inside the quotes does not start a new row: the header is row 1, the two-line
  // cell is in row 3 and x is in row 4.
  const CsvReading reading = readCsv("Index,Name\r\n\r\n0,\"two\nlines\"\r\n1,x\r\n");
  ASSERT_EQ(reading.problem, "");
  ASSERT_EQ(reading.rows.size(), 3u);
  EXPECT_EQ(reading.rows[1].number, 3u);  // the blank line was row 2
  EXPECT_EQ(reading.rows[1].cells[1], "two\nlines");
  EXPECT_EQ(reading.rows[2].number, 4u);
}

TEST(CsvFormat, AMalformedFileSaysWhere) {
  struct Case {
    std::string text;
    std::string problem;
  };
  // In the last case the header has settled on the comma, so the semicolon after the closing quote
  // is stray text. An unclosed quote is reported with its row only.
  const Case cases[] = {
      {"Index,Name\r\n0,\"open", "row 2: the file ends inside a quoted cell"},
      {"Index,Name\r\n0,\"a\"b\r\n", "row 2, cell 2: text after the closing quote"},
      {"Index,Name\r\n\"0\";b\r\n", "row 2, cell 1: text after the closing quote"},
  };
  for (const Case& c : cases) EXPECT_EQ(readCsv(c.text).problem, c.problem) << c.text;
}

// A text that a spreadsheet would read as anything else gets an apostrophe
// before it (LibreOffice keeps it as part of the text); reading takes it off.
TEST(CsvFormat, TextsASpreadsheetWouldReadOtherwiseAreGuarded) {
  struct Case {
    std::string text;
    bool guarded;
  };
  // A text with an apostrophe of its own gets a second one: 'Keep is written as ''Keep, and
  // reading takes one off again. March alone stays as it is, while Jan 2 is guarded.
  const Case cases[] = {
      {"Sandrunner", false},
      {"Wide Bedrock Pad", false},
      {"", false},
      {"March", false},
      {"=1+41", true},
      {"+5", true},
      {"-1+2", true},
      {"@SUM(A1)", true},
      {"\tx", true},
      {"\rx", true},
      {"'Keep", true},
      {"007", true},
      {"3", true},
      {"Jan 2", true},
      {".5", true},
      {"TRUE", true},
      {"false", true},
      {" 5", true},
      {"\u263aRunner", true},
      {"(5)", true},
  };
  for (const Case& c : cases) {
    const std::string cell = guardedText(c.text);
    EXPECT_EQ(cell, c.guarded ? "'" + c.text : c.text);
    EXPECT_EQ(unguardedCell(cell), c.text);
  }
}

// Both separators call for quotes, as csvCell is not told which one the file uses. A quote inside
// a cell is doubled, and a line break is kept as it is within the quotes.
TEST(CsvFormat, CellsAreQuotedWhereASeparatorOrQuoteWouldSplitThem) {
  EXPECT_EQ(csvCell("Harkonnen"), "Harkonnen");
  EXPECT_EQ(csvCell("Ha,Or"), "\"Ha,Or\"");
  EXPECT_EQ(csvCell("a;b"), "\"a;b\"");
  EXPECT_EQ(csvCell("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvCell("two\r\nlines"), "\"two\r\nlines\"");
}

}  // namespace
}  // namespace tabulith
