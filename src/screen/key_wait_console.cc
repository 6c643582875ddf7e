/*
 * Ends the joined reads before the wait, during which the file may change.
 */
#include "screen/key_wait_console.h"

namespace tabulith {

uint8_t KeyWaitConsole::readKey() {
  target_.endJoinedReads();
  return console_.readKey();
}

}  // namespace tabulith
