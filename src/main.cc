// tabulith: edits the unit and structure tables of DUNE2.EXE (version 1.07)
// in the current directory, or in the file that -f names; with a command
// (dump, diff, apply, get, set, import, check) works on them from the
// command line.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/main_program.h"
#include "base/message.h"
#include "cli/ascii_output.h"
#include "cli/command_line.h"
#include "cli/input_file.h"
#include "console/terminal_console.h"
#include "console/terminal_profile.h"
#include "target/posix_file.h"

namespace {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 the caller left
// closed (`tabulith 2>&-`). Otherwise the game file could be opened as one of
// them and a report meant for standard error written into it. False when
// /dev/null cannot be opened. `inputWasClosed` says whether standard input
// was one of them.
bool openStandardDescriptors(bool& inputWasClosed) {
  inputWasClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDIN_FILENO) inputWasClosed = true;
    // The lowest free number: `fd` itself, as those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened == fd) continue;
    if (opened >= 0) ::close(opened);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool inputWasClosed = false;
  if (!openStandardDescriptors(inputWasClosed)) {
    // Standard error is then either the caller's or closed: never a file of ours.
    std::cerr << tabulith::messagePrefix
              << "a standard descriptor is closed and /dev/null cannot be opened in its place\n";
    return tabulith::exitRefused;
  }
  tabulith::PosixFileOpener opener;
  tabulith::PosixFileOpener reader(AT_FDCWD, tabulith::PosixFileOpener::Access::readOnly);
  tabulith::CommandFiles files{reader, opener, tabulith::standardInputOf(STDIN_FILENO, inputWasClosed)};
  const tabulith::OutputForms forms{tabulith::textFormFor(STDOUT_FILENO), tabulith::textFormFor(STDERR_FILENO)};
  const tabulith::CommandLineOutcome command =
      tabulith::runCommandLine(argc, argv, files, std::cin, std::cout, std::cerr, forms);
  if (command.endingSignal != 0) {
    std::signal(command.endingSignal, SIG_DFL);
    std::raise(command.endingSignal);
  }
  if (!command.runsEditor) return command.status;

  // The editor's reports name files and programs: on a terminal outside
  // UTF-8, their letters as ASCII, as the commands' are. Unit-buffered, so
  // that each report is out before a signal may end the program.
  std::optional<tabulith::AsciiOutput> asciiErrors;
  std::ostream& errors = forms.errors == tabulith::TextForm::ascii ? asciiErrors.emplace(std::cerr) : std::cerr;
  errors.setf(std::ios::unitbuf);
  std::string why = tabulith::TerminalConsole::whyUnusable(STDIN_FILENO, STDOUT_FILENO);
  std::optional<tabulith::TerminalProfile> terminal;
  if (why.empty()) terminal = tabulith::TerminalProfile::fromEnvironment(why);
  if (!terminal) {
    errors << why << '\n';
    return tabulith::exitRefused;
  }
  tabulith::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO, *terminal);
  // A key typed while a confirmed value waits for another program's lock
  // ends the wait: the value is refused, and the key acts.
  tabulith::SystemLockWait keyEndsWait(tabulith::defaultLockWaitLimit, STDIN_FILENO);
  // Read-only, the file is opened as the commands that only read open it:
  // without the editor's exclusive lock.
  tabulith::PosixFileOpener editorOpener(
      AT_FDCWD,
      command.readOnly ? tabulith::PosixFileOpener::Access::readOnly : tabulith::PosixFileOpener::Access::readWrite,
      keyEndsWait);
  try {
    return tabulith::runProgram(console, editorOpener, errors, command.editorFile, command.readOnly);
  } catch (const std::exception& error) {
    // Nothing but running out of memory gets here; the terminal is given
    // back all the same.
    console.finish();
    errors << tabulith::messagePrefix << error.what() << '\n';
    return tabulith::exitFailed;
  }
}
