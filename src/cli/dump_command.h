#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "cli/command_target.h"

namespace tabulith {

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
// "value", "index"}]}]}]}, `value` typed (dump_command.cc, jsonValue).
// csv: one section as table_csv.h lays it out, the cells in the form set
// takes. Nothing is printed unless the whole file could be read.
int runDump(const DumpOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
