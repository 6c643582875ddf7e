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

struct GetOptions {
  TargetPath target;
  FieldArguments field;
  bool valueForm = false;
};

// tabulith get [-f PATH] [--value] SECTION RECORD FIELD: prints the field's
// value text in full, or with --value the value in the form set takes back
// to the same bytes (schema/value_form.h).
void defineGet(CommandSetup& setup, GetOptions& options);
int runGet(const GetOptions& options, CommandStreams& streams);

}  // namespace tabulith
