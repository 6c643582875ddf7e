/*
 * Builds the one list of commands that the command line offers, pairing each name and summary with
 * the functions that define and run it. Calling an entry's `define` makes a new options object,
 * registers it on the subcommand and returns a closure that shares it, to be called once parsing
 * has filled it.
 */
#include "cli/command_table.h"

#include <vector>

#include "cli/apply_command.h"
#include "cli/check_command.h"
#include "cli/diff_command.h"
#include "cli/dump_command.h"
#include "cli/fields_command.h"
#include "cli/get_command.h"
#include "cli/import_command.h"
#include "cli/set_command.h"

namespace tabulith {

std::span<const CommandEntry> commandTable() {
  // Built on the first call and kept until the program ends, so the span returned stays valid for
  // callers.
  static const std::vector<CommandEntry> table = {
      commandEntry("dump", "Print every record and field of the tables", exitRefused, defineDump, runDump),
      commandEntry("diff", "Print the fields whose bytes differ between two game files", exitFailed, defineDiff,
                   runDiff),
      commandEntry("apply", "Write the changes of a patch, all of them or none", exitRefused, defineApply, runApply),
      commandEntry("get", "Print the value of one field", exitRefused, defineGet, runGet),
      commandEntry("set", "Write one field, by the editor's rules", exitRefused, defineSet, runSet),
      commandEntry("import", "Write the cells of a table from dump --format csv, all or none", exitRefused,
                   defineImport, runImport),
      commandEntry("check", "List the values of the tables that the editor cannot give", exitFailed, defineCheck,
                   runCheck),
      commandEntry("fields", "List every field: its type, size, offset, what it takes and its help", exitRefused,
                   defineFields, runFields),
  };
  return table;
}

}  // namespace tabulith
