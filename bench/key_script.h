#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demo_target.h"

namespace tabulith {

// What a scripted key does in the program, for the per-kind figures.
enum class KeyKind : uint8_t {
  sectionList,      // a movement key in the section list (reloads the section)
  recordList,       // a movement key in the record list (re-reads the values)
  fieldList,        // a movement key in the field list, or a key that does nothing there
  panelSwitch,      // Left or Right among the three lists (redraws everything)
  openEditor,       // Enter or Space on the field list
  numberEntry,      // a key read by the number entry, its refusal message included
  referenceEditor,  // a key read by the reference editor
  flagList,         // a key in the Owner or Prerequisites list
  singleChoice,     // a key in a single-choice list (sidebar command, unit, ...)
  quit,             // the Esc that ends the session
};
inline constexpr int keyKindCount = 10;
const char* keyKindName(KeyKind kind);

enum class Key { up, down, left, right, pageUp, pageDown, home, end, enter, space, escape, backspace };

// What xterm sends for each key (cursor keys in normal mode).
std::string_view keyBytes(Key key);

// One key press: the bytes an xterm sends for it and what it does. Every
// press decodes to exactly one key code, or to 0 and a scan code.
struct ScriptedKey {
  std::string bytes;
  KeyKind kind;
};

// A session for the demo image `image`: rounds that browse both tables in
// every direction, switch panels and work every editor (numbers typed with
// Backspace and confirmed, numbers refused and cancelled, references
// retyped and confirmed or cancelled, flags toggled with Space, single
// choices made and abandoned), until at least `minimumKeys` keys; then the
// Esc that ends the program. Edits keep the tables navigable: references
// are only ever rewritten with the offset they hold, and flags are toggled
// in pairs.
std::vector<ScriptedKey> buildSession(const DemoTarget& image, size_t minimumKeys);

}  // namespace tabulith
