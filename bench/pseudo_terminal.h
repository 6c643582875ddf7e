#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "cpu_pinning.h"

namespace tabulith {

// A pseudo-terminal pair with an 80 x 25 window: the program's console
// goes on the slave side, the benchmark types and listens on the master.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
};

// Opens a new pair; false with the reason in `error`. Neither side becomes
// the controlling terminal of the caller.
bool openPseudoTerminal(PseudoTerminal& pty, std::string& error);
void closePseudoTerminal(PseudoTerminal& pty);

// Forks a child that runs `argv` (looked up in PATH) in `directory` in a
// session of its own, with the slave side as its controlling terminal,
// standard input and output, /dev/null as standard error, and the terminal
// a person would have: TERM=xterm, LANG=C.UTF-8 (LC_ALL unset) and a short
// ESCDELAY for curses programs; on the measured CPU of `pinning` where it
// is given. Closes the slave side in the caller. Returns the child's pid,
// or -1 with the reason in `error`.
pid_t startOnSlave(PseudoTerminal& pty, const std::string& directory, const std::vector<std::string>& argv,
                   std::string& error, const CpuPinning* pinning = nullptr);

// Writes all of `bytes` to `fd`; false on an error.
bool writeAll(int fd, const void* bytes, size_t count);

}  // namespace tabulith
