#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "cli/command_target.h"

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

enum class DumpFormat { text, json, csv };

struct DumpOptions {
  TargetPath target;
  DumpFormat format = DumpFormat::text;
  std::optional<int32_t> section;  // both when empty, Units first
};

// tabulith dump [-f PATH] [--format text|json|csv] [--section units|structures]:
// every record and field of the tables. text: a listing, a block per
// record, a line per field (number, name, type, offset, bytes, value).
// json: {"file", "size", "sections": [{"name", "records": [{"index",
// "name", "fields": [{"name", "type", "offset", "size", "raw", "text",
// "value", "index"}], "values": {COLUMN: VALUE, ...}}]}]}, `value` typed
// (field_json.h); `values` the record as one object, keyed by the CSV's
// column names (table_csv.h), each value a number, a name or a list.
// csv: one section as table_csv.h lays it out, the cells in the form set
// takes. Nothing is printed unless the whole file could be read.
void defineDump(CommandSetup& setup, DumpOptions& options);
int runDump(const DumpOptions& options, CommandStreams& streams);

}  // namespace tabulith
