// Fuzzes the CSV reader that import uses. Whatever the bytes, reading never
// crashes, and a table it reads whole, written back cell by cell with
// csvCell in its separator, reads back as the same rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/csv_format.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulith;
  const CsvReading reading = readCsv(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reading.problem.empty()) return 0;
  std::string text;
  for (const CsvRow& row : reading.rows) {
    // A row of one empty cell is written as a blank line, which reading
    // leaves out; a first cell that starts with a byte-order mark loses it.
    if (row.cells.size() == 1 && row.cells.front().empty()) return 0;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      if (i > 0) text += reading.separator;
      text += csvCell(row.cells[i]);
    }
    text += "\r\n";
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return 0;
  const CsvReading again = readCsv(text);
  check(again.problem.empty());
  check(again.rows.size() == reading.rows.size());
  for (size_t r = 0; r < again.rows.size(); ++r) check(again.rows[r].cells == reading.rows[r].cells);
  return 0;
}
