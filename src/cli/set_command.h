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

struct SetOptions {
  TargetPath target;
  FieldArguments field;
  std::string value;
};

// tabulith set [-f PATH] SECTION RECORD FIELD VALUE: writes one field, taking
// VALUE by the editors' rules (schema/value_input.h), under the exclusive
// lock, and prints the change. A refused value gets the editor's message,
// status 1, and nothing is written.
void defineSet(CommandSetup& setup, SetOptions& options);
int runSet(const SetOptions& options, CommandStreams& streams);

}  // namespace tabulith
