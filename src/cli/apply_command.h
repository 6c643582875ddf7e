#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "cli/command_target.h"

namespace tabulith {

struct ApplyOptions {
  std::string patch;  // a file name, or "-" for standard input
  TargetPath target;
  bool dryRun = false;
  bool force = false;
};

// tabulith apply PATCH [-f PATH] [--dry-run] [--force]: checks every change
// of the patch (and, unless forced, that the file holds each change's old
// bytes); with any check failed lists every failed change and writes
// nothing (status 1). Otherwise writes them all or none (see
// change_commit.h) under the exclusive lock and lists them. A dry run only
// checks, reading as the other readers do (no lock of the editor's), and
// lists.
int runApply(const ApplyOptions& options, CommandFiles& files, std::istream& in, std::ostream& out,
             std::ostream& errors);

}  // namespace tabulith
