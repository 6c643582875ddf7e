// tabulith: edits the unit and structure tables of DUNE2.EXE (version 1.07)
// in the current directory, or in the file that -f names; with a command
// (dump, diff, apply, get, set) works on them from the command line.

#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/main_program.h"
#include "console/terminal_console.h"
#include "target/posix_file.h"

int main(int argc, char** argv) {
  tabulith::PosixFileOpener opener;
  tabulith::PosixFileOpener reader(AT_FDCWD, tabulith::PosixFileOpener::Access::readOnly);
  tabulith::CommandFiles files{reader, opener};
  const tabulith::CommandLineOutcome command =
      tabulith::runCommandLine(argc, argv, files, std::cin, std::cout, std::cerr);
  if (!command.runsEditor) return command.status;

  std::string why = tabulith::TerminalConsole::whyUnusable(STDIN_FILENO, STDOUT_FILENO);
  if (!why.empty()) {
    std::cerr << why << '\n';
    return tabulith::exitStartFailure;
  }
  tabulith::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
  try {
    return tabulith::runProgram(console, opener, std::cerr, command.editorFile);
  } catch (const std::exception& error) {
    // Nothing but running out of memory gets here; the terminal is given
    // back all the same.
    console.finish();
    std::cerr << "tabulith: " << error.what() << '\n';
    return tabulith::exitFileFailure;
  }
}
