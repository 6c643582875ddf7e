#pragma once

#include <cstdint>

namespace tabulith {

// The position of one scrolling list: the cursor's row inside the window
// (from 0), the item shown in the window's first row, how many rows the
// window has and how many items the list has.
struct ListState {
  int32_t cursorRow = 0;
  int32_t topIndex = 0;
  int32_t windowRows = 0;
  int32_t itemCount = 0;

  int32_t selected() const { return topIndex + cursorRow; }
};

// Moves the cursor by n items: first inside the window, then the rest
// scrolls, stopping at either end. Nothing for n <= 0.
void moveDown(ListState& list, int32_t n);
void moveUp(ListState& list, int32_t n);
// The move of a movement key code: Down and Up by one item, PgDn and PgUp by
// the window's rows less one, End and Home by the items less one. False, and
// nothing moved, for any other code.
bool moveForKey(ListState& list, uint8_t key);

}  // namespace tabulith
