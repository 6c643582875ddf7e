#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabulith {

// CSV as the command line writes it (RFC 4180) and as spreadsheet programs
// save it: a byte-order mark or none, CRLF or LF line ends, cells quoted or
// not, separated by commas, or by semicolons where the header row uses them.

// A cell, quoted when it holds a comma, a semicolon, a double quote or a
// line end, with its double quotes doubled.
std::string csvCell(std::string_view value);

// A cell that holds a text of the game file (a record's name), with an
// apostrophe put before it when a spreadsheet would read it as anything but
// that text: a formula (=1+41), a number (007, .5, -1), a date (Jan 2, 1/2),
// a truth value. Plain texts stay as they are: those that start with an
// ASCII letter and hold no digit, other than TRUE and FALSE. A spreadsheet
// keeps the apostrophe as part of the text; unguardedCell takes it off again.
std::string guardedText(std::string_view text);

// A cell as read: without the one apostrophe that guardedText may have put
// before it. No cell the command line writes starts with one otherwise.
std::string_view unguardedCell(std::string_view cell);

// One row of a CSV file and its number, counted from 1 for the header row
// the way a spreadsheet numbers them.
struct CsvRow {
  size_t number = 0;
  std::vector<std::string> cells;
};

struct CsvReading {
  std::vector<CsvRow> rows;  // blank lines left out
  char separator = ',';
  // Empty when the whole file was read; else why not, with its row.
  std::string problem;
};

// Whether `text` is JSON (a patch, a dump) rather than a table: after a
// byte-order mark and white space it opens an object or a list. No header
// row starts so: no column's name begins with '{' or '['.
bool looksLikeJson(std::string_view text);

// Reads CSV text; the separator is the one that follows the first cell of
// the first row (a comma when neither follows).
CsvReading readCsv(std::string_view text);

}  // namespace tabulith
