// tabulith: edits the unit and structure tables of DUNE2.EXE (version 1.07)
// in the current directory. Takes no arguments.

#include <unistd.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/main_program.h"
#include "console/terminal_console.h"
#include "console/terminal_profile.h"
#include "target/posix_file.h"

int main() {
  std::string why = tabulith::TerminalConsole::whyUnusable(STDIN_FILENO, STDOUT_FILENO);
  std::optional<tabulith::TerminalProfile> terminal;
  if (why.empty()) terminal = tabulith::TerminalProfile::fromEnvironment(why);
  if (!terminal) {
    std::cerr << why << '\n';
    return tabulith::exitStartFailure;
  }
  tabulith::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO, *terminal);
  tabulith::PosixFileOpener opener;
  try {
    return tabulith::runProgram(console, opener, std::cerr);
  } catch (const std::exception& error) {
    // Nothing but running out of memory gets here; the terminal is given
    // back all the same.
    console.finish();
    std::cerr << "tabulith: " << error.what() << '\n';
    return tabulith::exitFileFailure;
  }
}
