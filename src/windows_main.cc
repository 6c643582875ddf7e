// tabulith.exe: edits the unit and structure tables of DUNE2.EXE (version
// 1.07) in the current directory, or in the file that -f names; with a
// command (dump, diff, apply, get, set, import, check) works on them from
// the command line. The Windows twin of main.cc.

#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "base/exit_status.h"
#include "base/message.h"
#include "base/windows_utf16.h"
#include "cli/command_line.h"
#include "cli/input_file.h"
#include "console/windows_code_page.h"
#include "console/windows_console.h"
#include "target/windows_file.h"

namespace {

// The console's code page back on the ordinary ways out.
struct ConsoleOutputGuard {
  ConsoleOutputGuard() { tabulith::useUtf8ConsoleOutput(); }
  ~ConsoleOutputGuard() { tabulith::restoreConsoleOutput(); }
};

}  // namespace

int main() {
  // Bytes in and out as they are: no line end becomes CR LF, and a Ctrl-Z
  // in a patch read from standard input does not end it.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  const ConsoleOutputGuard codePage;

  std::vector<std::string> arguments = tabulith::utf8Arguments();
  if (arguments.empty()) arguments.emplace_back("tabulith");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  tabulith::WindowsFileOpener opener;
  tabulith::WindowsFileOpener reader(tabulith::WindowsFileOpener::Access::readOnly);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  tabulith::CommandFiles files{reader, opener,
                               tabulith::standardInputOf(0, input == nullptr || input == INVALID_HANDLE_VALUE)};
  // The console shows UTF-8 now, like files and pipes.
  const tabulith::OutputForms forms{tabulith::TextForm::utf8, tabulith::TextForm::utf8};
  const tabulith::CommandLineOutcome command = tabulith::runCommandLine(static_cast<int>(arguments.size()), argv.data(),
                                                                        files, std::cin, std::cout, std::cerr, forms);
  // A command that a Ctrl-C or a closed window interrupted has undone its
  // write; its status says so (128 + the signal's number), as there is no
  // signal to end by here.
  if (!command.runsEditor) return command.status;

  const std::string why = tabulith::WindowsConsole::whyUnusable();
  std::cerr.setf(std::ios::unitbuf);
  if (!why.empty()) {
    std::cerr << why << '\n';
    return tabulith::exitRefused;
  }
  tabulith::WindowsConsole console;
  // A key pressed while a confirmed value waits for another program's lock
  // ends the wait: the value is refused, and the key acts.
  tabulith::SystemLockWait keyEndsWait(tabulith::defaultLockWaitLimit, 0);
  // Read-only, the file is opened as the commands that only read open it.
  tabulith::WindowsFileOpener editorOpener(
      command.readOnly ? tabulith::WindowsFileOpener::Access::readOnly : tabulith::WindowsFileOpener::Access::readWrite,
      keyEndsWait);
  try {
    return tabulith::runProgram(console, editorOpener, std::cerr, command.editorFile, command.readOnly);
  } catch (const std::exception& error) {
    // Nothing but running out of memory gets here; the console is given
    // back all the same.
    console.finish();
    std::cerr << tabulith::messagePrefix << error.what() << '\n';
    return tabulith::exitFailed;
  }
}
