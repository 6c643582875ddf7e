/*
 * Moves a list position by spending the step on the cursor row first and giving the remainder to
 * topIndex. Key codes are turned into step sizes that go through the same two moves.
 */
#include "model/list_state.h"

#include <algorithm>

#include "console/key_codes.h"

namespace tabulith {

void moveDown(ListState& list, int32_t n) {
  if (n <= 0) return;
  const int32_t lastRow = list.windowRows - 1;
  if (list.cursorRow + n < lastRow) {
    list.cursorRow += n;
    return;
  }
  // With 20 rows, 50 items and the cursor on row 15, a move of 10 spends 4 reaching row 19 and
  // scrolls 6, so item 25 is selected.
  n -= lastRow - list.cursorRow;
  list.cursorRow = lastRow;
  if (n == 0 || list.windowRows >= list.itemCount) return;
  list.topIndex = std::min(list.topIndex + n, list.itemCount - list.windowRows);
}

void moveUp(ListState& list, int32_t n) {
  if (n <= 0) return;
  if (list.cursorRow - n > 0) {
    list.cursorRow -= n;
    return;
  }
  n -= list.cursorRow;
  list.cursorRow = 0;
  if (n == 0) return;
  // From row 3 and topIndex 10, a move of 5 leaves row 0 and topIndex 8.
  list.topIndex = std::max(list.topIndex - n, 0);
}

bool moveForKey(ListState& list, uint8_t key) {
  switch (key) {
    case keyDown:
      moveDown(list, 1);
      return true;
    case keyUp:
      moveUp(list, 1);
      return true;
    case keyPageDown:
      moveDown(list, list.windowRows - 1);
      return true;
    case keyPageUp:
      moveUp(list, list.windowRows - 1);
      return true;
    case keyEnd:
      moveDown(list, list.itemCount - 1);
      return true;
    case keyHome:
      moveUp(list, list.itemCount - 1);
      return true;
    default:
      return false;
  }
}

}  // namespace tabulith
