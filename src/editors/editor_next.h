#pragma once

#include <cstdint>

namespace tabulith {

// What an editor of the edit panel makes of a key: whether the panel stays
// open, which the key dispatch then acts on. No editor opens or closes
// another; the dispatch gives the keyboard where this says.
enum class EditorNext : uint8_t {
  ignored,  // the key changed nothing: the panel stays as it is
  stays,    // the editor took the key and stays open
  closes,   // the editor is done: the field list has the keyboard again
  // A key without a character ended what waited for any key (a refused
  // number's message, a reference's preview) with the 0 that announces it;
  // the panel is closed and the key's scan code then acts on the field list
  // as that code does.
  closesBeforeScanCode,
};

}  // namespace tabulith
