#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/field_report.h"
#include "target/target_file.h"

namespace tabulith {

// A section as one CSV table, the one dump writes and import reads: a
// header row, then a row per record. The columns: "Index" (the record's
// number), "Name" (the text its name reference points to, for a reader)
// and a column for each field, named as the field is; where names repeat
// (the six "(building graphics)" of Structures) each carries its field's
// number: "(building graphics) 38". A field's cell is its value in the form
// set takes; cells that hold a text of the file are guarded against a
// spreadsheet's reading (csv_format.h).

inline constexpr const char* indexColumn = "Index";
inline constexpr const char* nameColumn = "Name";

// The names of the section's field columns, in field order, each unique.
const std::vector<std::string>& fieldColumnNames(int32_t section);

// A field's cell, unquoted: its value form, guarded where it holds a name
// from the file.
std::string fieldCell(const FieldReport& report);

// The section's table, CRLF line ends.
std::string sectionCsv(TargetFile& target, int32_t section);

}  // namespace tabulith
