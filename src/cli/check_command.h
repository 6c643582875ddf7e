#pragma once

#include <ostream>

#include <string_view>

#include "cli/command_target.h"
#include "schema/table_check.h"

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

enum class CheckFormat { text, json };

struct CheckOptions {
  TargetPath target;
  CheckFormat format = CheckFormat::text;
};

// tabulith check [-f PATH] [--format text|json]: lints the tables
// (schema/table_check.h). text: a line a finding,
//   Units 3 "Spice Hauler" Owner: bits 6, 7 stand for no house
// or one line saying the file is clean. json: {"file", "findings":
// [{"section", "record", "name", "field", "index", "code", "problem"}]},
// `code` the finding's kind (findingCode). The file is read as dump reads
// it.
// Status: exitDone clean, exitFound findings, exitFailed trouble (the file
// cannot be opened, is not 1.07, or a read failed).
// The word JSON names a kind of finding by: it stays the same from one
// version to the next, however the problem's text is worded.
std::string_view findingCode(FindingKind kind);

void defineCheck(CommandSetup& setup, CheckOptions& options);
int runCheck(const CheckOptions& options, CommandStreams& streams);

}  // namespace tabulith
