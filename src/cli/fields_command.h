#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

enum class FieldsFormat { text, json };

struct FieldsOptions {
  std::optional<std::string> section;  // as given; both when not, Units first
  FieldsFormat format = FieldsFormat::text;
};

// tabulith fields [SECTION] [--format text|json]: what can be changed in a
// record, from the catalogs and the type table alone (no game file): each
// field's number, name, CSV column, type, size, offset in the record, what
// it takes (a range, the names of its list, or the records it names) and
// the help the editor shows for its type. text: a heading per section, a
// line per field and its help indented under it. json: {"sections":
// [{"name", "records", "record_size", "offset", "fields": [{"index",
// "name", "column", "type", "size", "offset", "minimum", "maximum",
// "names", "records_of", "takes", "help"}]}]}. A SECTION that names no
// section is refused with the name it may have meant, status 2.
void defineFields(CommandSetup& setup, FieldsOptions& options);
int runFields(const FieldsOptions& options, CommandStreams& streams);

}  // namespace tabulith
