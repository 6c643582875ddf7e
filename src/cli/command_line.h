#pragma once

#include <istream>
#include <ostream>

#include "base/text.h"
#include "cli/ascii_output.h"
#include "cli/command_target.h"

namespace tabulith {

// What the command line asked for: the editor on a file, or a command that
// has already run, with its exit status.
struct CommandLineOutcome {
  bool runsEditor = false;
  Text editorFile;        // with runsEditor: the file to edit
  bool readOnly = false;  // with runsEditor: open it for reading only, write nothing
  int status = 0;         // otherwise
  // A signal that came while a command wrote, and ended it once the write
  // was undone (status is exitBySignal of it): the process is to end by it,
  // so that a shell sees that signal end it. 0 for none.
  int endingSignal = 0;
};

// The forms of the texts written to standard output and standard error.
struct OutputForms {
  TextForm out = TextForm::utf8;
  TextForm errors = TextForm::utf8;
};

// Reads the arguments (argv[0] is the program's name) and runs the command
// they give (command_table.h), or --help or --version. With no arguments,
// or only -f PATH, it runs nothing and names the editor's file: DUNE2.EXE
// in the current directory, or the one PATH gives; -f PATH before a
// command is that command's. A usage error prints the reason (with the
// closest command or option names, for one that does not exist), one line
// of the usage and where the help is on `errors`, status 2. Every argument
// a message quotes is escaped.
CommandLineOutcome runCommandLine(int argc, const char* const* argv, CommandFiles& files, std::istream& in,
                                  std::ostream& out, std::ostream& errors, OutputForms forms = {});

}  // namespace tabulith
