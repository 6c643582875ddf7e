#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/command_target.h"
#include "cli/field_change.h"
#include "target/target_file.h"

namespace tabulith {

// How a command that changes the file ends its run.
struct ChangeEnding {
  // Printed before the changes (apply: what each patch says of itself).
  std::string heading;
  // Check and list only: the file was opened for reading, nothing is
  // written.
  bool dryRun = false;
  // A last line counting the changes written ("3 changes written to
  // DUNE2.EXE"); set, whose one change is its line, has none.
  bool countLine = true;
};

// The common end of apply, import and set, once every change is checked:
// lists the changes (changeLine), and either, as a dry run, closes the file
// and says how many were checked, or commits them (commitChanges), which
// prints the listing once they are in the file. Returns the exit status.
int finishChanges(TargetFile& target, const TargetPath& path, CommandFiles& files, std::span<const FieldChange> changes,
                  const ChangeEnding& ending, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
