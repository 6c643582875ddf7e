// tabulith: edits the unit and structure tables of DUNE2.EXE (version 1.07)
// in the current directory. Takes no arguments.

#include <unistd.h>

#include <iostream>
#include <string>

#include "app/main_program.h"
#include "console/terminal_console.h"
#include "target/posix_file.h"

int main() {
  std::string why = tabulith::TerminalConsole::whyUnusable(STDIN_FILENO, STDOUT_FILENO);
  if (!why.empty()) {
    std::cerr << why << '\n';
    return tabulith::exitStartFailure;
  }
  tabulith::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
  tabulith::PosixFileOpener opener;
  return tabulith::runProgram(console, opener, std::cerr);
}
