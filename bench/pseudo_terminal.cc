/*
 * Runs a program on a pseudo-terminal that the caller drives from the master side.
 * openPseudoTerminal must succeed before startOnSlave, which hands the slave to the child and
 * closes the caller's copy; writeAll can then type into the master. A descriptor of -1 means
 * closed, and closePseudoTerminal relies on that.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tabulith {

bool openPseudoTerminal(PseudoTerminal& pty, std::string& error) {
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
    // The message is built before the close, which may change errno.
    error = std::string("posix_openpt: ") + std::strerror(errno);
    closePseudoTerminal(pty);
    return false;
  }
  const char* name = ::ptsname(pty.master);
  if (name != nullptr) pty.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) {
    error = std::string("opening the slave side: ") + std::strerror(errno);
    closePseudoTerminal(pty);
    return false;
  }
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (::ioctl(pty.slave, TIOCSWINSZ, &size) != 0) {
    error = std::string("TIOCSWINSZ: ") + std::strerror(errno);
    closePseudoTerminal(pty);
    return false;
  }
  return true;
}

void closePseudoTerminal(PseudoTerminal& pty) {
  if (pty.master >= 0) ::close(pty.master);
  if (pty.slave >= 0) ::close(pty.slave);
  pty.master = -1;
  pty.slave = -1;
}

pid_t startOnSlave(PseudoTerminal& pty, const std::string& directory, const std::vector<std::string>& argv,
                   std::string& error, const CpuPinning* pinning) {
  if (argv.empty()) {
    error = "no program to run";
    return -1;
  }
  // The pointers borrow the strings in argv, which outlive them here; execvp needs the null at the
  // end.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    return -1;
  }
  // setsid comes first, since only a session leader can take a controlling terminal. The parent
  // has its pid by now, so later failures show only as exit status: 126 for the setup, 127 for the
  // exec. The copies dup2 makes stay open across the exec, while the close-on-exec originals do
  // not.
  if (pid == 0) {
    ::setsid();
    ::ioctl(pty.slave, TIOCSCTTY, 0);
    int devNull = ::open("/dev/null", O_WRONLY);
    if (::chdir(directory.c_str()) != 0 || ::dup2(pty.slave, 0) < 0 || ::dup2(pty.slave, 1) < 0 || devNull < 0 ||
        ::dup2(devNull, 2) < 0) {
      ::_exit(126);
    }
    ::setenv("TERM", "xterm", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::setenv("ESCDELAY", "25", 1);
    if (pinning != nullptr) pinning->pinMeasured();
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pty.slave);
  // Keeps closePseudoTerminal from closing a number that may have been reused since.
  pty.slave = -1;
  return pid;
}

bool writeAll(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    // A write may take only part of the bytes, so the loop goes on from where it stopped. After a
    // false return, some bytes may already be written.
    ssize_t n = ::write(fd, next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tabulith
