#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_target.h"

namespace tabulith {

// The command line registers the options and runs the command through its
// table (command_table.h).
class CommandSetup;
struct CommandStreams;

struct ApplyOptions {
  std::vector<std::string> patches;  // file names; "-" (once) for standard input
  TargetPath target;
  bool dryRun = false;
  bool force = false;
  bool reverse = false;
};

// tabulith apply PATCH... [-f PATH] [--dry-run] [--force] [--reverse]:
// checks every change of every patch (and, unless forced, that the file
// holds each change's old bytes); with any check failed lists every failed
// change and writes nothing (status 1). Several patches are taken as one:
// a field that two of them change to different bytes is a conflict that
// refuses them all, one they change alike is written once. Otherwise writes
// them all or none (see change_commit.h) under the exclusive lock and lists
// them, after what each patch says of itself and whether the file holds the
// very tables it was made from. With `reverse` each change goes back: the
// file must hold its new bytes, and gets its old ones. A dry run only
// checks, reading as the other readers do (no lock of the editor's), and
// lists.
void defineApply(CommandSetup& setup, ApplyOptions& options);
int runApply(const ApplyOptions& options, CommandStreams& streams);

}  // namespace tabulith
