#pragma once

#include <ostream>
#include <string>

#include "cli/command_target.h"

namespace tabulith {

struct GetOptions {
  TargetPath target;
  std::string section;
  std::string record;
  std::string field;
  bool valueForm = false;
};

// tabulith get [-f PATH] [--value] SECTION RECORD FIELD: prints the field's
// value text in full, or with --value the value in the form set takes back
// to the same bytes (schema/value_form.h).
int runGet(const GetOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
