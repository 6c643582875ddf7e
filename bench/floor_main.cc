// tabulith_floor: the benchmark's floor as a program of its own, for the
// sessions run from outside beside Tabulith and the peer: on its terminal
// (standard input and output) in raw mode, one write() of an answer and
// one read() of the next key, until the terminal is closed or it is
// killed.

#include "floor_program.h"

int main() {
  termios saved{};
  if (!tabulith::makeRaw(0, saved)) return 1;
  while (tabulith::answerAndReadKey(0, 1)) {
  }
  ::tcsetattr(0, TCSADRAIN, &saved);
  return 0;
}
