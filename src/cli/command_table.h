#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "cli/command_setup.h"

namespace tabulith {

// A command once its arguments are parsed: runs it, returning the exit
// status.
using CommandRun = std::function<int(CommandStreams&)>;

// One command of the command line: its name and one line of what it does
// for the help, how it registers its options on its own subcommand, and
// how it runs on them. Its status when a game file it names cannot be
// found: exitRefused, or exitFailed for the commands of diff(1)'s kind.
struct CommandEntry {
  const char* name;
  const char* summary;
  int unfoundStatus;
  // Registers the options on `setup` and gives what runs the command.
  std::function<CommandRun(CommandSetup&)> define;
};

// An entry for a command whose options are `Options`: `define` registers
// them on the subcommand, `run` runs on them.
template <typename Options>
CommandEntry commandEntry(const char* name, const char* summary, int unfoundStatus,
                          void (*define)(CommandSetup&, Options&), int (*run)(const Options&, CommandStreams&)) {
  return {name, summary, unfoundStatus, [define, run](CommandSetup& setup) -> CommandRun {
            auto options = std::make_shared<Options>();
            define(setup, *options);
            return [options, run](CommandStreams& streams) { return run(*options, streams); };
          }};
}

// Every command, in the order the help lists them.
std::span<const CommandEntry> commandTable();

}  // namespace tabulith
