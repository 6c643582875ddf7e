#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "cli/command_target.h"

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

struct ImportOptions {
  std::string csv;  // a file name, or "-" for standard input
  TargetPath target;
  bool dryRun = false;
};

// Files larger than this are refused unread: a section's dump takes about
// ten kilobytes.
inline constexpr size_t csvSizeLimit = size_t{1} << 20;

// tabulith import FILE.csv [-f PATH] [--dry-run]: reads one section's table
// as dump --format csv writes it (table_csv.h), or as a spreadsheet saves
// it again (csv_format.h), and makes every field cell that differs from the
// file a change by the editors' rules, as set takes a value. The rows may
// come in any order and need not all be there; so with the columns: Index
// and at least one field's, each once, the fields left out keeping their
// values. The section is the one whose columns the header names, or where
// both have them the one the Index or Name cells tell. An empty cell of
// houses or structures holds none; the Name column is only compared, a
// name that differs a warning. Every check comes first: a table that is
// not one section's, a record that does not exist or comes twice, a ragged
// row, a refused cell (every one listed by its row and column), a file of
// JSON (a patch, which apply takes) refuse the import (status 1) and
// nothing is written. Otherwise the changes are written all or none
// (change_commit.h) and listed; a dry run only checks and lists, under a
// shared lock.
void defineImport(CommandSetup& setup, ImportOptions& options);
int runImport(const ImportOptions& options, CommandStreams& streams);

}  // namespace tabulith
