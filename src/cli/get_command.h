#pragma once

#include <ostream>
#include <string>

#include "cli/command_target.h"
#include "cli/field_lookup.h"

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

enum class GetFormat { text, json };

struct GetOptions {
  TargetPath target;
  FieldArguments field;
  bool valueForm = false;
  GetFormat format = GetFormat::text;
};

// tabulith get [-f PATH] [--value | --format text|json] SECTION RECORD
// FIELD: prints the field's value text in full, or with --value the value
// in the form set takes back to the same bytes (schema/value_form.h). json:
// one line, {"section", "record", "record_name", "name", "type", "offset",
// "size", "raw", "text", "value", "index"}, the field's members as dump
// --format json gives them.
void defineGet(CommandSetup& setup, GetOptions& options);
int runGet(const GetOptions& options, CommandStreams& streams);

}  // namespace tabulith
