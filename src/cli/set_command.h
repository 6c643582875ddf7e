#pragma once

#include <ostream>
#include <string>

#include "cli/command_target.h"

namespace tabulith {

struct SetOptions {
  TargetPath target;
  std::string section;
  std::string record;
  std::string field;
  std::string value;
};

// tabulith set [-f PATH] SECTION RECORD FIELD VALUE: writes one field, taking
// VALUE by the editors' rules (schema/value_input.h), under the exclusive
// lock, and prints the change. A refused value gets the editor's message,
// status 1, and nothing is written.
int runSet(const SetOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
