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
};

// tabulith get [-f PATH] SECTION RECORD FIELD: prints the field's value text
// in full.
int runGet(const GetOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
