#pragma once

#include <ostream>

#include "cli/command_target.h"

namespace tabulith {

enum class CheckFormat { text, json };

struct CheckOptions {
  TargetPath target;
  CheckFormat format = CheckFormat::text;
};

// Exit statuses of check, diff's kind: clean, findings, trouble (the file
// cannot be opened, is not 1.07, or a read failed).
inline constexpr int exitCheckClean = 0;
inline constexpr int exitCheckFindings = 1;
inline constexpr int exitCheckTrouble = 2;

// tabulith check [-f PATH] [--format text|json]: lints the tables
// (schema/table_check.h). text: a line a finding,
//   Units 3 "Spice Hauler" Owner: bits 6, 7 stand for no house
// or one line saying the file is clean. json: {"file", "findings":
// [{"section", "record", "name", "field", "index", "problem"}]}. The file is
// read as dump reads it.
int runCheck(const CheckOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
