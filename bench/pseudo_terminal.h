#pragma once

#include <string>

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

// Writes all of `bytes` to `fd`; false on an error.
bool writeAll(int fd, const void* bytes, size_t count);

}  // namespace tabulith
