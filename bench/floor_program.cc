#include "floor_program.h"

#include <unistd.h>

#include <cerrno>

namespace tabulith {

bool makeRaw(int fd, termios& saved) {
  if (::tcgetattr(fd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSADRAIN, &raw) == 0;
}

bool answerAndReadKey(int inFd, int outFd) {
  ssize_t sent;
  do {
    sent = ::write(outFd, floorAnswer.data(), floorAnswer.size());
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return false;
  // Every key the benchmark types comes in one write() of its bytes, so it
  // is here whole.
  char key[256];
  ssize_t got;
  do {
    got = ::read(inFd, key, sizeof key);
  } while (got < 0 && errno == EINTR);
  return got > 0;
}

}  // namespace tabulith
